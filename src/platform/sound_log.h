#pragma once
// A log of what the audio facility played, for tests and benchmarks: it listens to the facility.
#include "platform/audio.h"

#include <string>
#include <vector>

namespace kestrin {

class SoundLog {
  public:
    explicit SoundLog(AudioSystem& audio) : audio_(audio) {
        token_ = audio_.AddObserver([this](const AudioEvent& e) {
            if (recording) events_.push_back(e);
        });
    }
    ~SoundLog() { audio_.RemoveObserver(token_); }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    const std::vector<AudioEvent>& events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    std::size_t CountEvents(AudioEvent::Kind kind, const std::string& clip = "") const {
        std::size_t n = 0;
        for (auto& e : events_)
            if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
        return n;
    }
    // Long runs (benchmarks) keep nothing.
    bool recording = true;

  private:
    AudioSystem& audio_;
    std::vector<AudioEvent> events_;
    int token_ = 0;
};

} // namespace kestrin
