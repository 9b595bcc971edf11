#pragma once
// Audio facility: sources, clips, mixers with exposed floats, low-pass filters and reverb zones. A backend
// makes them audible; observers (the trace, the tests' sound log) hear of every play, stop, one-shot and
// volume change.
#include "platform/audio_backend.h"
#include "platform/change_watch.h"
#include "platform/engine_system.h"
#include "platform/object.h"

#include <functional>
#include <memory>

#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

class Engine;

class AudioClip {
  public:
    static constexpr const char* kAssetKind = "AudioClip";
    std::string name;
    std::string path;    // as level data names it
    std::string file;    // the sound file found for it; empty when there is none (the clip is silent)
    float length = 1.0f; // seconds, from the file
    // The audio facility's handle on the backend's copy, valid while backendEpoch is the facility's own.
    mutable ClipId backendId;
    mutable std::uint64_t backendEpoch = 0;
};

// The AudioClip asset loader. A file outside the content folder is an error; any other fault leaves the
// clip silent. A file that is there but not sound, or that declares what the sound limits refuse
// (platform/sound_decode.h), comes back with error holding the warning, which the level gives at the field
// naming the clip. A missing file is the level's file check's to report where that check runs; elsewhere its
// warning waits in TakeClipWarnings (loads may run off the frame thread) until the audio facility logs it.
std::shared_ptr<void> LoadAudioClipAsset(const std::string& contentDir, const std::string& path,
                                         std::string* error);
std::vector<std::string> TakeClipWarnings();

class AudioMixer {
  public:
    static constexpr const char* kAssetKind = "AudioMixer";
    std::string name;
    std::unordered_map<std::string, float> exposed; // parameter name to value
    bool SetFloat(const std::string& param, float value);
    bool GetFloat(const std::string& param, float& value) const;
    // A group's gain: its exposed "<group>Volume" in decibels (0 dB when not exposed).
    float GroupGain(const std::string& group) const;
    // "LowpassInterior" drives the low-pass cutoff of the interior group.
    float lowpassCutoff = 22000.0f;
    // The facility's watch on each exposed value, for the trace.
    std::unordered_map<std::string, ChangeWatch> watches;
};

class AudioSource : public Component {
    KESTRIN_COMPONENT(AudioSource)
  public:
    Asset<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;
    Asset<AudioMixer> mixer;
    std::string mixerGroup;

    void Play();
    void Stop();
    void Pause();
    void PlayOneShot(const Asset<AudioClip>& c, float volumeScale = 1.0f);
    bool isPlaying() const { return playing_; }
    float time() const { return position_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Facility internals.
    void Advance(float dt);
    ChangeWatch volumeWatch; // fades are told where they start and end
    VoiceId voice;           // the backend's voice for Play; one-shots get voices of their own

  private:
    bool playing_ = false;
    float position_ = 0;
};

class AudioLowPassFilter : public Component {
    KESTRIN_COMPONENT(AudioLowPassFilter)
  public:
    float cutoffFrequency = 5000.0f; // held within 10 to 22000 Hz
    float lowpassResonanceQ = 1.0f;
    void SetCutoff(float hz);
};

enum class AudioReverbPreset {
    Off,
    Generic,
    PaddedCell,
    Room,
    Bathroom,
    Livingroom,
    Stoneroom,
    Auditorium,
    Concerthall,
    Cave,
    Arena,
    Hangar,
    CarpetedHallway,
    Hallway,
    StoneCorridor,
    Alley,
    Forest,
    City,
    Mountains,
    Quarry,
    Plain,
    ParkingLot,
    SewerPipe,
    Underwater,
    Drugged,
    Dizzy,
    Psychotic
};
KESTRIN_ENUM(AudioReverbPreset, Off, Generic, PaddedCell, Room, Bathroom, Livingroom, Stoneroom, Auditorium,
             Concerthall, Cave, Arena, Hangar, CarpetedHallway, Hallway, StoneCorridor, Alley, Forest, City,
             Mountains, Quarry, Plain, ParkingLot, SewerPipe, Underwater, Drugged, Dizzy, Psychotic)

class AudioReverbZone : public Component {
    KESTRIN_COMPONENT(AudioReverbZone)
  public:
    AudioReverbPreset reverbPreset = AudioReverbPreset::Generic;
    float minDistance = 10.0f;
    float maxDistance = 15.0f;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

struct AudioEvent {
    enum class Kind { Play, Stop, OneShot, Volume } kind;
    std::uint64_t frame;
    double time;
    std::string object;
    std::string clip;
    float volume;
    bool restarted = false; // a Play over the source's own playing sound
    // Volume events: a fade starting (from `from`) or ending (at `volume`).
    enum class Fade { None, Start, End } fade = Fade::None;
    float from = 0;
};

class AudioSystem : public EngineSystem {
  public:
    // The engine's trace and clock hear the sources and mixers.
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    const std::vector<AudioSource*>& sources() const { return sources_; }

    // Told to the observers and the trace.
    void Notify(AudioEvent::Kind kind, const AudioSource& s, const AudioClip* clip, float volume,
                const AudioEvent& extra = {});
    using Observer = std::function<void(const AudioEvent&)>;
    // Returns a token for RemoveObserver.
    int AddObserver(Observer o);
    void RemoveObserver(int token);

    // The backend's side of a source.
    void StartVoice(AudioSource& s);
    void StopVoice(AudioSource& s);
    void OneShot(AudioSource& s, const AudioClip& clip, float volume);

    void FrameOutput(float dt) override;

    void RegisterZone(AudioReverbZone* z);
    void UnregisterZone(AudioReverbZone* z);
    // The environments the listener is in this frame, weighted by its distance to each zone.
    std::vector<ReverbParams> ReverbAt(const Vector3& listener) const;
    void ReverbAt(const Vector3& listener, std::vector<ReverbParams>& out) const;

  private:
    VoiceParams ParamsOf(const AudioSource& s, float volume) const;
    // The backend's copy of a clip, loaded on first use.
    ClipId BackendClip(const AudioClip& clip);
    void WatchMixer(AudioMixer& m);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::uint64_t epoch_ = 0; // which backend the clips' handles belong to
    std::vector<AudioSource*> sources_;
    std::vector<AudioReverbZone*> zones_;
    std::vector<ReverbParams> reverb_; // this frame's, kept so that a steady frame allocates nothing
    std::vector<std::pair<int, Observer>> observers_;
    std::vector<AudioMixer*> frameMixers_;
    int nextObserver_ = 1;
};

} // namespace kestrin
