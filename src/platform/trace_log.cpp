#include "platform/trace_log.h"

namespace kestrin {

std::string TraceEvent::Get(std::string_view key) const {
    for (auto& [k, v] : fields)
        if (k == key) return v;
    return {};
}

void TraceLog::LogWarning(const std::string& message) {
    // Only the latest are kept: something that warns every frame must not grow memory for as long as the run.
    if (warnings_.size() >= kKeptWarnings)
        warnings_.erase(warnings_.begin(), warnings_.begin() + kKeptWarnings / 2);
    warnings_.push_back(message);
    Emit("warning", {{"message", message}});
}

void TraceLog::LogInfo(const std::string& message) { Emit("log", {{"message", message}}); }

void TraceLog::Emit(std::string kind, std::vector<std::pair<std::string, std::string>> fields) {
    if (listeners_.empty()) return;
    TraceEvent e{frame_, time_, std::move(kind), std::move(fields)};
    for (auto& l : listeners_)
        l(e);
}

} // namespace kestrin
