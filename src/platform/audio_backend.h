#pragma once
// What the audio facility asks of a sound backend (OpenAL Soft in the game). The facility keeps the
// components' state; the backend only makes it audible. Plain types only.
#include "platform/types.h"

#include <string>
#include <vector>

namespace kestrin {

using ClipId = Id<struct ClipTag>;
using VoiceId = Id<struct VoiceTag>;

// How one source sounds this frame.
struct VoiceParams {
    Vector3 position{0};
    float volume = 1; // the source's volume times its mixer group's gain
    float pitch = 1;
    bool loop = false;
    float spatialBlend = 0; // 0: 2D (music, interface), 1: positioned in the world
    float minDistance = 1, maxDistance = 500;
    float lowpassHz = 22000; // the lowest of the source's filter and its group's low-pass; 22000: open
};

struct ListenerParams {
    Vector3 position{0};
    Vector3 forward{0, 0, 1};
    Vector3 up{0, 1, 0};
};

// One reverb environment by its index in the preset table, weighted by the listener's distance.
struct ReverbParams {
    int preset = 0;
    float weight = 0;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // A clip by its sound file; 0 with a message when it cannot be read (0 without one when the backend
    // plays nothing anyway).
    virtual ClipId LoadClip(const std::string& file, std::string* error) = 0;
    virtual float ClipLength(ClipId clip) const = 0;
    // A voice for a source's own playback, or for an overlapping one-shot (which the backend ends itself).
    virtual VoiceId Play(ClipId clip, const VoiceParams& p, bool oneShot) = 0;
    virtual void Update(VoiceId voice, const VoiceParams& p) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual void SetListener(const ListenerParams& l) = 0;
    virtual void SetReverb(const std::vector<ReverbParams>& zones) = 0;
    // The app in the background: nothing sounds until resumed.
    virtual void SetPaused(bool paused) = 0;
    // The frame's state is complete; a loopback backend renders dt seconds of samples here.
    virtual void EndFrame(float dt) = 0;
};

// Plays nothing: headless runs and most tests.
class NullAudioBackend final : public AudioBackend {
  public:
    ClipId LoadClip(const std::string&, std::string*) override { return ClipId{}; }
    float ClipLength(ClipId) const override { return 0; }
    VoiceId Play(ClipId, const VoiceParams&, bool) override { return VoiceId{}; }
    void Update(VoiceId, const VoiceParams&) override {}
    void Stop(VoiceId) override {}
    bool IsPlaying(VoiceId) const override { return false; }
    void SetListener(const ListenerParams&) override {}
    void SetReverb(const std::vector<ReverbParams>&) override {}
    void SetPaused(bool) override {}
    void EndFrame(float) override {}
};

} // namespace kestrin
