#pragma once
// The run's log and trace: the latest warnings, and the observable events handed to whoever listens (the
// trace file, the readable account, tests). Apart from the engine so that its object lifecycle can report
// without it; the events carry the engine's frame and game time, read where they are kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

// One observable event, for the trace file, the readable account and tests.
struct TraceEvent {
    std::uint64_t frame = 0;
    double time = 0;
    std::string
        kind; // "sound", "sound_stopped", "shown", "hidden", "created", "destroyed", "tag", "pref_write", ...
    std::vector<std::pair<std::string, std::string>> fields;
    std::string Get(std::string_view key) const;
};

class TraceLog {
  public:
    TraceLog(const std::uint64_t& frame, const double& time) : frame_(frame), time_(time) {}
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void LogWarning(const std::string& message);
    void LogInfo(const std::string& message);
    // The latest warnings of the run (up to kKeptWarnings; older ones are dropped), oldest first.
    const std::vector<std::string>& warnings() const { return warnings_; }
    static constexpr std::size_t kKeptWarnings = 1000;
    void Emit(std::string kind, std::vector<std::pair<std::string, std::string>> fields);
    bool tracing() const { return !listeners_.empty(); }
    using Listener = std::function<void(const TraceEvent&)>;
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void ClearListeners() { listeners_.clear(); }

  private:
    const std::uint64_t& frame_;
    const double& time_;
    std::vector<std::string> warnings_;
    std::vector<Listener> listeners_;
};

} // namespace kestrin
