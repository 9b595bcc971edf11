/*
 * Holds the single log that probes write to, the list of fields and operations Probe exposes, and
 * two sequences that log around their waits.
 */
#include "probe.h"

namespace kestrin::testing {

std::vector<std::string>& Log() {
    // Created on the first call and kept until the process ends, so entries from one test remain
    // for the next unless cleared.
    static std::vector<std::string> log;
    return log;
}

KESTRIN_DESCRIBE(Probe, "",
                 ({KESTRIN_FIELD(Probe, label), KESTRIN_FIELD(Probe, counter), KESTRIN_FIELD(Probe, target),
                   KESTRIN_FIELD(Probe, other), KESTRIN_FIELD(Probe, points),
                   KESTRIN_FIELD(Probe, needTarget)}),
                 ({KESTRIN_OP(Probe, Tick), KESTRIN_OP(Probe, Say)}))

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
