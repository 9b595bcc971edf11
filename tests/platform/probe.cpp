#include "probe.h"

namespace kestrin::testing {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

KESTRIN_DESCRIBE(Probe, "",
                 ({KFIELD(Probe, label), KFIELD(Probe, counter), KFIELD(Probe, target), KFIELD(Probe, other),
                   KFIELD(Probe, points), KFIELD(Probe, needTarget)}),
                 ({KOP(Probe, Tick), KOP(Probe, Say)}))

Sequence Probe::Waits(float s) {
    Log().push_back(label + ".seq-begin@" + FormatFloat(Time::time()));
    co_await WaitSeconds(s);
    Log().push_back(label + ".seq-end@" + FormatFloat(Time::time()));
}

Sequence Probe::Frames() {
    for (int i = 0; i < 3; ++i) {
        Log().push_back(label + ".frame" + std::to_string(i));
        co_await NextFrame();
    }
}

void RegisterProbe() { Probe::StaticDesc(); }

} // namespace kestrin::testing
