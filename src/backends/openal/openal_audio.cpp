#include "backends/openal/openal_audio.h"

#include "platform/master_limiter.h"
#include "platform/sound_decode.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <glm/geometric.hpp>
#include <unordered_map>
#include <vector>

namespace kestrin {

namespace {

// In the order of AudioReverbPreset; entry 0 (Off) is never loaded.
const EFXEAXREVERBPROPERTIES kPresets[] = {EFX_REVERB_PRESET_GENERIC,         EFX_REVERB_PRESET_GENERIC,
                                           EFX_REVERB_PRESET_PADDEDCELL,      EFX_REVERB_PRESET_ROOM,
                                           EFX_REVERB_PRESET_BATHROOM,        EFX_REVERB_PRESET_LIVINGROOM,
                                           EFX_REVERB_PRESET_STONEROOM,       EFX_REVERB_PRESET_AUDITORIUM,
                                           EFX_REVERB_PRESET_CONCERTHALL,     EFX_REVERB_PRESET_CAVE,
                                           EFX_REVERB_PRESET_ARENA,           EFX_REVERB_PRESET_HANGAR,
                                           EFX_REVERB_PRESET_CARPETEDHALLWAY, EFX_REVERB_PRESET_HALLWAY,
                                           EFX_REVERB_PRESET_STONECORRIDOR,   EFX_REVERB_PRESET_ALLEY,
                                           EFX_REVERB_PRESET_FOREST,          EFX_REVERB_PRESET_CITY,
                                           EFX_REVERB_PRESET_MOUNTAINS,       EFX_REVERB_PRESET_QUARRY,
                                           EFX_REVERB_PRESET_PLAIN,           EFX_REVERB_PRESET_PARKINGLOT,
                                           EFX_REVERB_PRESET_SEWERPIPE,       EFX_REVERB_PRESET_UNDERWATER,
                                           EFX_REVERB_PRESET_DRUGGED,         EFX_REVERB_PRESET_DIZZY,
                                           EFX_REVERB_PRESET_PSYCHOTIC};
constexpr int kPresetCount = static_cast<int>(sizeof kPresets / sizeof kPresets[0]);

constexpr int kMaxSends = 4;
constexpr int kStreamBuffers = 4;
constexpr int kStreamFrames = 8192;

// The EFX low-pass is a high shelf at 5 kHz; a cutoff becomes the gain there of a two-pole low-pass.
float GainHfFor(float cutoffHz) {
    if (cutoffHz >= 22000.0f) return 1.0f;
    float r = 5000.0f / std::max(cutoffHz, 10.0f);
    return 1.0f / std::sqrt(1.0f + r * r * r * r);
}

// The world is left-handed (+Z forward), OpenAL right-handed (-Z forward).
void ToAl(const Vector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

struct Efx {
    LPALGENEFFECTS GenEffects = nullptr;
    LPALDELETEEFFECTS DeleteEffects = nullptr;
    LPALEFFECTI Effecti = nullptr;
    LPALEFFECTF Effectf = nullptr;
    LPALEFFECTFV Effectfv = nullptr;
    LPALGENFILTERS GenFilters = nullptr;
    LPALDELETEFILTERS DeleteFilters = nullptr;
    LPALFILTERI Filteri = nullptr;
    LPALFILTERF Filterf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS GenSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS DeleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI Sloti = nullptr;
    LPALAUXILIARYEFFECTSLOTF Slotf = nullptr;

    template <typename F> static bool Get(F& f, const char* name) {
        f = reinterpret_cast<F>(alGetProcAddress(name));
        return f != nullptr;
    }
    bool Load() {
        return Get(GenEffects, "alGenEffects") && Get(DeleteEffects, "alDeleteEffects") &&
               Get(Effecti, "alEffecti") && Get(Effectf, "alEffectf") && Get(Effectfv, "alEffectfv") &&
               Get(GenFilters, "alGenFilters") && Get(DeleteFilters, "alDeleteFilters") &&
               Get(Filteri, "alFilteri") && Get(Filterf, "alFilterf") &&
               Get(GenSlots, "alGenAuxiliaryEffectSlots") &&
               Get(DeleteSlots, "alDeleteAuxiliaryEffectSlots") && Get(Sloti, "alAuxiliaryEffectSloti") &&
               Get(Slotf, "alAuxiliaryEffectSlotf");
    }
};

struct Clip {
    std::string file;
    ALuint buffer = 0; // 0: streamed from file
    int channels = 1, rate = 44100;
    double length = 0;
};

struct Stream {
    std::unique_ptr<SoundReader> file;
    int channels = 1, rate = 44100;
    ALuint buffers[kStreamBuffers] = {};
    bool loop = false, ended = false;
    std::vector<std::int16_t> scratch, chunk;
};

struct Voice {
    ALuint source = 0, filter = 0;
    std::uint32_t generation = 1;
    bool busy = false, oneShot = false;
    std::uint64_t started = 0;
    float loudness = 0;
    float lowpassHz = -1;
    std::unique_ptr<Stream> stream;
};

ALenum FormatFor(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and the ALSA library it loads write their own lines to standard error, nine of them on a
// machine without a sound card; the game says the one that matters in its own words. Both are set before
// the first OpenAL call reads them: OpenAL's level from its environment (a developer's own setting stays),
// ALSA's through its error handler in the same copy of the library that OpenAL opens later, which stays
// loaded for that reason.
void QuietSoundLibraries() {
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    static void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(SayNothing);
}

class OpenALAudioImpl final : public OpenALAudio {
  public:
    explicit OpenALAudioImpl(OpenALConfig c) : config_(std::move(c)) {
        if (!config_.log)
            config_.log = [](const std::string& m) { std::fprintf(stderr, "sound: %s\n", m.c_str()); };
        config_.maxVoices = std::clamp(config_.maxVoices, 1, 255);
        Open();
    }
    ~OpenALAudioImpl() override { Close(); }

    bool hasDevice() const override { return context_ != nullptr; }
    bool hasEfx() const override { return efxOn_; }
    int sampleRate() const override { return rate_; }
    int voicesInUse() const override {
        int n = 0;
        for (auto& v : voices_)
            n += v.busy ? 1 : 0;
        return n;
    }

    ClipId LoadClip(const std::string& file, std::string* error) override {
        if (!context_) return ClipId{}; // said once already: nothing plays on this machine
        Use();
        auto reader = SoundReader::Open(file, error);
        if (!reader) return ClipId{};
        const SoundFormat& f = reader->format();
        Clip clip;
        clip.file = file;
        clip.channels = f.outputChannels();
        clip.rate = f.sampleRate;
        clip.length = f.seconds();
        if (!f.streamed()) {
            DecodedSound sound;
            if (!DecodeSound(*reader, sound, error)) return ClipId{};
            alGetError();
            alGenBuffers(1, &clip.buffer);
            alBufferData(clip.buffer, FormatFor(clip.channels), sound.samples.data(),
                         static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t)), clip.rate);
            if (alGetError() != AL_NO_ERROR) {
                if (clip.buffer) alDeleteBuffers(1, &clip.buffer);
                if (error) *error = file + ": OpenAL refused the samples";
                return ClipId{};
            }
        }
        clips_.push_back(std::move(clip));
        return ClipId{static_cast<std::uint32_t>(clips_.size())};
    }

    float ClipLength(ClipId id) const override {
        const Clip* c = ClipOf(id);
        return c ? static_cast<float>(c->length) : 0.0f;
    }

    VoiceId Play(ClipId id, const VoiceParams& p, bool oneShot) override {
        const Clip* clip = ClipOf(id);
        if (!context_ || !clip) return VoiceId{};
        Use();
        int i = FreeVoice(p);
        if (i < 0) return VoiceId{};
        Voice& v = voices_[static_cast<std::size_t>(i)];
        v.busy = true;
        v.oneShot = oneShot;
        v.started = ++playCounter_;
        v.lowpassHz = -1;
        if (clip->buffer) {
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(clip->buffer));
        } else if (!OpenStream(v, *clip, p.loop)) {
            Release(v);
            return VoiceId{};
        }
        Apply(v, p);
        alSourcePlay(v.source);
        return VoiceId{(v.generation << 8) | static_cast<std::uint32_t>(i + 1)};
    }

    void Update(VoiceId id, const VoiceParams& p) override {
        if (Voice* v = VoiceOf(id)) {
            Use();
            Apply(*v, p);
        }
    }

    void Stop(VoiceId id) override {
        if (Voice* v = VoiceOf(id)) {
            Use();
            Release(*v);
        }
    }

    bool IsPlaying(VoiceId id) const override {
        const Voice* v = const_cast<OpenALAudioImpl*>(this)->VoiceOf(id);
        if (!v) return false;
        const_cast<OpenALAudioImpl*>(this)->Use();
        return Sounding(*v);
    }

    void SetListener(const ListenerParams& l) override {
        listener_ = l.position;
        if (!context_) return;
        Use();
        float pos[3], o[6];
        ToAl(l.position, pos);
        ToAl(l.forward, o);
        ToAl(l.up, o + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, o);
    }

    void SetReverb(const std::vector<ReverbParams>& zones) override {
        if (!efxOn_) return;
        Use();
        // The strongest environments get the slots; one preset twice counts once, at its larger weight.
        std::vector<ReverbParams>& chosen = chosen_; // kept, so that a steady frame allocates nothing
        chosen.clear();
        for (auto& z : zones) {
            if (z.preset <= 0 || z.preset >= kPresetCount || z.weight <= 0) continue;
            auto it =
                std::find_if(chosen.begin(), chosen.end(), [&](auto& c) { return c.preset == z.preset; });
            if (it == chosen.end())
                chosen.push_back(z);
            else
                it->weight = std::max(it->weight, z.weight);
        }
        std::stable_sort(chosen.begin(), chosen.end(), [](auto& a, auto& b) { return a.weight > b.weight; });
        for (int s = 0; s < sends_; ++s) {
            float gain = 0;
            if (s < static_cast<int>(chosen.size())) {
                const ReverbParams& z = chosen[static_cast<std::size_t>(s)];
                if (slotPreset_[s] != z.preset) {
                    LoadPreset(effects_[s], kPresets[z.preset]);
                    efx_.Sloti(slots_[s], AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effects_[s]));
                    slotPreset_[s] = z.preset;
                }
                gain = std::min(z.weight, 1.0f);
            } else if (slotPreset_[s] != 0) {
                // An unused slot drops its environment: nothing to compute, and no old tail if it comes back.
                efx_.Sloti(slots_[s], AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
                slotPreset_[s] = 0;
            }
            if (slotGain_[s] != gain) {
                efx_.Slotf(slots_[s], AL_EFFECTSLOT_GAIN, gain);
                slotGain_[s] = gain;
            }
        }
    }

    void SetPaused(bool paused) override {
        if (paused == paused_) return;
        paused_ = paused;
        if (!context_ || loopback_) return; // the loopback renders silence while paused
        Use();
        if (pauseDevice_ && resumeDevice_) {
            (paused ? pauseDevice_ : resumeDevice_)(device_);
            return;
        }
        for (auto& v : voices_)
            if (v.busy) (paused ? alSourcePause : alSourcePlay)(v.source);
    }

    void EndFrame(float dt) override {
        if (!context_) return;
        Use();
        if (!paused_)
            for (auto& v : voices_)
                if (v.busy && v.stream) Pump(v);
        if (!loopback_) return;
        elapsed_ += static_cast<double>(std::max(dt, 0.0f));
        auto target = static_cast<std::int64_t>(std::llround(elapsed_ * rate_));
        std::int64_t n = target - rendered_;
        if (n <= 0) return;
        frame_.assign(static_cast<std::size_t>(n * 2), 0.0f);
        if (!paused_) renderSamples_(device_, frame_.data(), static_cast<ALCsizei>(n));
        if (limiter_) limiter_->Process(frame_.data(), static_cast<std::size_t>(n));
        rendered_ = target;
        if (config_.sink) config_.sink(frame_.data(), static_cast<std::size_t>(n));
    }

  private:
    void Use() const {
        if (context_ && alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    void Open() {
        QuietSoundLibraries();
        loopback_ = config_.output == OpenALConfig::Output::Loopback;
        if (loopback_) {
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            renderSamples_ =
                reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            if (!open || !renderSamples_ || !supported) {
                config_.log("OpenAL has no loopback device here: the mix plays nothing");
                return;
            }
            device_ = open(nullptr);
            if (device_ && !supported(device_, config_.sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
                alcCloseDevice(device_);
                device_ = nullptr;
            }
            rate_ = config_.sampleRate;
            // The mix keeps its headroom: sample peaks at most -2 dBFS, so that the true peak between
            // samples stays under -1 dBFS; 1.5 ms of lookahead, 80 ms to let go.
            limiter_ = std::make_unique<MasterLimiter>(-2.0f, std::max(1, rate_ * 3 / 2000), 0.08f, rate_);
        } else {
            device_ = alcOpenDevice(nullptr);
        }
        if (!device_) {
            config_.log(loopback_ ? "the OpenAL loopback device cannot be opened: the mix plays nothing"
                                  : "no sound device: the game plays without sound");
            return;
        }
        bool efx = alcIsExtensionPresent(device_, "ALC_EXT_EFX") == ALC_TRUE;
        std::vector<ALCint> attrs;
        if (loopback_)
            attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                       ALC_FLOAT_SOFT, ALC_FREQUENCY, rate_, ALC_HRTF_SOFT, ALC_FALSE,
                                       // Loud moments are held under full scale instead of clipping.
                                       ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
        if (efx) attrs.insert(attrs.end(), {ALC_MAX_AUXILIARY_SENDS, kMaxSends});
        attrs.push_back(0);
        context_ = alcCreateContext(device_, attrs.data());
        if (!context_) {
            config_.log("OpenAL refused a context: the game plays without sound");
            alcCloseDevice(device_);
            device_ = nullptr;
            return;
        }
        alcMakeContextCurrent(context_);
        if (!loopback_) alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate_);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(0.0f);
        pauseDevice_ =
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
        resumeDevice_ =
            reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
        if (efx && efx_.Load()) {
            ALCint sends = 0;
            alcGetIntegerv(device_, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
            sends_ = std::clamp(sends, 0, kMaxSends);
            alGetError();
            efx_.GenEffects(sends_, effects_);
            efx_.GenSlots(sends_, slots_);
            for (int s = 0; s < sends_; ++s) {
                efx_.Slotf(slots_[s], AL_EFFECTSLOT_GAIN, 0.0f);
                slotGain_[s] = 0;
                slotPreset_[s] = 0;
            }
            eaxReverb_ = alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
            efxOn_ = alGetError() == AL_NO_ERROR;
        }
        if (!efxOn_) config_.log("the sound device has no EFX: low-pass filters and reverb zones are off");
    }

    void Close() {
        if (!context_) {
            if (device_) alcCloseDevice(device_);
            return;
        }
        Use();
        for (auto& v : voices_) {
            Release(v);
            alDeleteSources(1, &v.source);
            if (v.filter) efx_.DeleteFilters(1, &v.filter);
        }
        if (efxOn_) {
            efx_.DeleteSlots(sends_, slots_);
            efx_.DeleteEffects(sends_, effects_);
        }
        for (auto& c : clips_)
            if (c.buffer) alDeleteBuffers(1, &c.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const Clip* ClipOf(ClipId id) const {
        return id.value > 0 && id.value <= clips_.size() ? &clips_[id.value - 1] : nullptr;
    }

    Voice* VoiceOf(VoiceId id) {
        std::uint32_t i = (id.value & 0xffu);
        if (i == 0 || i > voices_.size()) return nullptr;
        Voice& v = voices_[i - 1];
        return v.busy && v.generation == (id.value >> 8) ? &v : nullptr;
    }

    bool Sounding(const Voice& v) const {
        if (!v.busy) return false;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED) return true;
        return v.stream && !v.stream->ended; // a stream that ran dry restarts in Pump
    }

    // A voice for a new sound: a free or finished one, a new one while the pool grows, else the one that is
    // missed least (one-shots before sources' own voices, then the quietest, then the oldest).
    int FreeVoice(const VoiceParams& p) {
        for (std::size_t i = 0; i < voices_.size(); ++i)
            if (!voices_[i].busy || !Sounding(voices_[i])) {
                Release(voices_[i]);
                return static_cast<int>(i);
            }
        if (static_cast<int>(voices_.size()) < config_.maxVoices) {
            Voice v;
            alGetError();
            alGenSources(1, &v.source);
            if (alGetError() == AL_NO_ERROR) {
                if (efxOn_) efx_.GenFilters(1, &v.filter);
                if (v.filter) efx_.Filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                voices_.push_back(std::move(v));
                return static_cast<int>(voices_.size() - 1);
            }
            config_.maxVoices = static_cast<int>(voices_.size()); // the device's own limit
            if (voices_.empty()) return -1;
        }
        (void)p;
        std::size_t victim = 0;
        auto rank = [](const Voice& v) { return std::make_tuple(v.oneShot ? 0 : 1, v.loudness, v.started); };
        for (std::size_t i = 1; i < voices_.size(); ++i)
            if (rank(voices_[i]) < rank(voices_[victim])) victim = i;
        Release(voices_[victim]);
        return static_cast<int>(victim);
    }

    void Release(Voice& v) {
        if (!v.busy) return;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        if (v.stream) {
            alDeleteBuffers(kStreamBuffers, v.stream->buffers);
            v.stream.reset();
        }
        v.busy = false;
        v.generation = (v.generation + 1) & 0xffffffu;
        if (v.generation == 0) v.generation = 1;
    }

    void Apply(Voice& v, const VoiceParams& p) {
        ALuint s = v.source;
        float gain = std::max(p.volume, 0.0f);
        alSourcef(s, AL_GAIN, gain);
        alSourcef(s, AL_PITCH, std::clamp(p.pitch, 0.01f, 8.0f));
        if (v.stream)
            v.stream->loop = p.loop;
        else
            alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        float att = 1;
        if (p.spatialBlend <= 0) {
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0, 0, 0);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        } else {
            float pos[3];
            ToAl(p.position, pos);
            float ref = std::max(p.minDistance, 0.01f), far = std::max(p.maxDistance, ref);
            float rolloff = std::min(p.spatialBlend, 1.0f);
            alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcefv(s, AL_POSITION, pos);
            alSourcef(s, AL_REFERENCE_DISTANCE, ref);
            alSourcef(s, AL_MAX_DISTANCE, far);
            alSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
            float d = std::clamp(glm::length(p.position - listener_), ref, far);
            att = ref / (ref + rolloff * (d - ref));
        }
        v.loudness = gain * att;
        if (efxOn_ && v.filter && std::fabs(p.lowpassHz - v.lowpassHz) > 0.5f) {
            v.lowpassHz = p.lowpassHz;
            efx_.Filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
            efx_.Filterf(v.filter, AL_LOWPASS_GAINHF, GainHfFor(p.lowpassHz));
            // A source copies a filter's settings when it is attached, so every change attaches it again.
            alSourcei(s, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
            for (int k = 0; k < sends_; ++k)
                alSource3i(s, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slots_[k]), k,
                           static_cast<ALint>(v.filter));
        }
    }

    void LoadPreset(ALuint e, const EFXEAXREVERBPROPERTIES& r) {
        if (eaxReverb_) {
            efx_.Effecti(e, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
            efx_.Effectf(e, AL_EAXREVERB_DENSITY, r.flDensity);
            efx_.Effectf(e, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
            efx_.Effectf(e, AL_EAXREVERB_GAIN, r.flGain);
            efx_.Effectf(e, AL_EAXREVERB_GAINHF, r.flGainHF);
            efx_.Effectf(e, AL_EAXREVERB_GAINLF, r.flGainLF);
            efx_.Effectf(e, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
            efx_.Effectf(e, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
            efx_.Effectf(e, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
            efx_.Effectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
            efx_.Effectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
            efx_.Effectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
            efx_.Effectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
            efx_.Effectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
            efx_.Effectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
            efx_.Effectf(e, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
            efx_.Effectf(e, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
            efx_.Effectf(e, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
            efx_.Effectf(e, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
            efx_.Effectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
            efx_.Effectf(e, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
            efx_.Effectf(e, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
            efx_.Effectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
            efx_.Effecti(e, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
            return;
        }
        efx_.Effecti(e, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        efx_.Effectf(e, AL_REVERB_DENSITY, r.flDensity);
        efx_.Effectf(e, AL_REVERB_DIFFUSION, r.flDiffusion);
        efx_.Effectf(e, AL_REVERB_GAIN, r.flGain);
        efx_.Effectf(e, AL_REVERB_GAINHF, r.flGainHF);
        efx_.Effectf(e, AL_REVERB_DECAY_TIME, r.flDecayTime);
        efx_.Effectf(e, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
        efx_.Effectf(e, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        efx_.Effectf(e, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        efx_.Effectf(e, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        efx_.Effectf(e, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        efx_.Effectf(e, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        efx_.Effectf(e, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        efx_.Effecti(e, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    }

    bool OpenStream(Voice& v, const Clip& clip, bool loop) {
        std::string why;
        auto reader = SoundReader::Open(clip.file, &why);
        if (!reader) {
            config_.log("cannot be streamed: " + why);
            return false;
        }
        auto s = std::make_unique<Stream>();
        s->channels = reader->format().outputChannels();
        s->rate = reader->format().sampleRate;
        s->file = std::move(reader);
        s->loop = loop;
        alGenBuffers(kStreamBuffers, s->buffers);
        v.stream = std::move(s);
        for (ALuint b : v.stream->buffers)
            if (Fill(*v.stream, b)) alSourceQueueBuffers(v.source, 1, &b);
        return true;
    }

    // Decodes the next stretch into a buffer; false once a stream that does not loop has run out.
    bool Fill(Stream& s, ALuint buffer) {
        if (s.ended) return false;
        std::vector<std::int16_t>& chunk = s.chunk;
        s.scratch.clear();
        std::size_t want = kStreamFrames;
        bool rewound = false;
        while (want > 0) {
            std::size_t got = s.file->Read(want, chunk);
            s.scratch.insert(s.scratch.end(), chunk.begin(), chunk.end());
            want -= got;
            if (want == 0) break;
            if (got > 0) rewound = false;
            // A loop goes back to its start even when its end fell on the end of the last stretch; nothing
            // read straight after going back means a loop with nothing in it, which ends rather than spins.
            if (!s.loop || (got == 0 && rewound) || !s.file->Rewind()) {
                s.ended = true;
                break;
            }
            rewound = true;
        }
        if (s.scratch.empty()) return false;
        alBufferData(buffer, FormatFor(s.channels), s.scratch.data(),
                     static_cast<ALsizei>(s.scratch.size() * sizeof(std::int16_t)), s.rate);
        return true;
    }

    void Pump(Voice& v) {
        ALint processed = 0;
        alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(v.source, 1, &b);
            if (Fill(*v.stream, b)) alSourceQueueBuffers(v.source, 1, &b);
        }
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
        if (state == AL_STOPPED && queued > 0 && !v.stream->ended) alSourcePlay(v.source); // ran dry
    }

    OpenALConfig config_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int rate_ = 44100;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
    std::unique_ptr<MasterLimiter> limiter_;
    LPALCDEVICEPAUSESOFT pauseDevice_ = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice_ = nullptr;
    Efx efx_;
    bool efxOn_ = false, eaxReverb_ = false;
    int sends_ = 0;
    ALuint effects_[kMaxSends] = {}, slots_[kMaxSends] = {};
    int slotPreset_[kMaxSends] = {};
    float slotGain_[kMaxSends] = {};
    std::vector<Clip> clips_;
    std::vector<Voice> voices_;
    std::uint64_t playCounter_ = 0;
    Vector3 listener_{0};
    bool paused_ = false;
    double elapsed_ = 0;
    std::int64_t rendered_ = 0;
    std::vector<float> frame_;
    std::vector<ReverbParams> chosen_;
};

} // namespace

std::unique_ptr<OpenALAudio> MakeOpenALAudio(OpenALConfig config) {
    return std::make_unique<OpenALAudioImpl>(std::move(config));
}

WavWriter::WavWriter(const std::string& path, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        error_ = path + ": " + sf_strerror(nullptr);
        return;
    }
    // Loud mixes clip at full scale instead of wrapping around.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = f;
}

WavWriter::~WavWriter() { Close(); }

void WavWriter::Write(const float* samples, std::size_t frames) {
    if (file_) sf_writef_float(static_cast<SNDFILE*>(file_), samples, static_cast<sf_count_t>(frames));
}

void WavWriter::Close() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
}

} // namespace kestrin
