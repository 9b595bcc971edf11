/*
 * Plays clips through OpenAL by joining a device, a pool of voices, reverb zones and a list of
 * uploaded clips. An upload yields an id; Play looks the clip up by it, takes a voice, gives it
 * the buffer or a new stream, and returns a voice id that Update, Stop and IsPlaying resolve
 * again. OpenAL calls act on the current context, so methods call device_.Use() before touching
 * sources or buffers. EndFrame, called once a frame, feeds the streams and, on the loopback
 * device, renders the samples that have come due.
 */
#include "backends/openal/openal_audio.h"

#include "backends/openal/openal_device.h"
#include "backends/openal/openal_reverb.h"
#include "backends/openal/openal_voices.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestrin {

namespace {

using openal::Voice;

// A short clip in one buffer, or a long one streamed from its source at each play.
struct Clip {
    // 0 marks a streamed clip: Play tests this field to choose between the two kinds.
    ALuint buffer = 0;
    std::shared_ptr<const SoundStreamSource> stream;
    double length = 0;
};

class OpenALAudioImpl final : public OpenALAudio {
  public:
    explicit OpenALAudioImpl(OpenALConfig c)
        : config_(std::move(c)), voices_(std::clamp(config_.maxVoices, 1, 255)) {
        // Set before Open, which calls config.log without testing it.
        if (!config_.log)
            config_.log = [](const std::string& m) { std::fprintf(stderr, "sound: %s\n", m.c_str()); };
        device_.Open(config_);
    }
    ~OpenALAudioImpl() override {
        if (device_.context()) {
            device_.Use();
            // Voices go before the buffers, since OpenAL refuses to delete a buffer still attached
            // to a source; both need the context that Close destroys.
            voices_.Close(device_);
            for (auto& c : clips_)
                if (c.buffer) alDeleteBuffers(1, &c.buffer);
        }
        device_.Close();
    }

    bool hasDevice() const override { return device_.context() != nullptr; }
    bool hasEfx() const override { return device_.efxOn(); }
    int sampleRate() const override { return device_.rate(); }
    int voicesInUse() const override { return voices_.inUse(); }
    bool Audible() const override { return hasDevice(); }

    ClipId UploadClip(SampleFormat format, int sampleRate, int channels,
                      const std::vector<std::int16_t>& samples, std::string* error) override {
        if (!hasDevice()) return ClipId{}; // said once already: nothing plays on this machine
        auto refuse = [&](const char* why) {
            if (error) *error = why;
            return ClipId{};
        };
        if (format != SampleFormat::Int16 || (channels != 1 && channels != 2) || sampleRate < 1)
            return refuse("OpenAL takes 16-bit samples in one or two channels");
        if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0)
            return refuse("the samples are not whole frames");
        device_.Use();
        Clip clip;
        // Samples are counted over all channels: 88200 in stereo are 44100 frames, so 1 second at
        // 44100 Hz.
        clip.length = static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / sampleRate;
        // Clears any older error, so that the check below speaks only of this upload.
        alGetError();
        alGenBuffers(1, &clip.buffer);
        alBufferData(clip.buffer, openal::FormatFor(channels), samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            if (clip.buffer) alDeleteBuffers(1, &clip.buffer);
            return refuse("OpenAL refused the samples");
        }
        return Keep(std::move(clip));
    }

    ClipId UploadStream(std::shared_ptr<const SoundStreamSource> source) override {
        if (!hasDevice() || !source) return ClipId{};
        Clip clip;
        clip.length = source->seconds();
        clip.stream = std::move(source);
        return Keep(std::move(clip));
    }

    float ClipLength(ClipId id) const override {
        const Clip* c = ClipOf(id);
        return c ? static_cast<float>(c->length) : 0.0f;
    }

    VoiceId Play(ClipId id, const VoiceParams& p, bool oneShot) override {
        const Clip* clip = ClipOf(id);
        if (!hasDevice() || !clip) return VoiceId{};
        device_.Use();
        Voice* v = voices_.Take(device_, oneShot);
        if (!v) return VoiceId{};
        if (clip->buffer) {
            alSourcei(v->source, AL_BUFFER, static_cast<ALint>(clip->buffer));
        } else if (!(v->stream = openal::Stream::Start(*clip->stream, v->source, p.loop, config_.log))) {
            // The voice is already taken; without this a stream that fails to start would keep it
            // from the pool.
            voices_.Release(*v);
            return VoiceId{};
        }
        // Applied before the source starts, so that its first samples already have these
        // parameters.
        voices_.Apply(device_, *v, p, listener_);
        alSourcePlay(v->source);
        return voices_.IdOf(*v);
    }

    void Update(VoiceId id, const VoiceParams& p) override {
        if (Voice* v = voices_.Of(id)) {
            device_.Use();
            voices_.Apply(device_, *v, p, listener_);
        }
    }

    void Stop(VoiceId id) override {
        if (Voice* v = voices_.Of(id)) {
            device_.Use();
            voices_.Release(*v);
        }
    }

    bool IsPlaying(VoiceId id) const override {
        const Voice* v = voices_.Of(id);
        if (!v) return false;
        device_.Use();
        return voices_.Sounding(*v);
    }

    void SetListener(const ListenerParams& l) override {
        // Kept for Play and Update, which pass it to Apply; a voice already playing meets the new
        // position at its next Update.
        listener_ = l.position;
        if (!hasDevice()) return;
        device_.Use();
        float pos[3], o[6];
        openal::ToAl(l.position, pos);
        openal::ToAl(l.forward, o);
        // AL_ORIENTATION takes six floats, forward first and then up.
        openal::ToAl(l.up, o + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, o);
    }

    void SetReverb(const std::vector<ReverbParams>& zones) override { reverb_.Set(device_, zones); }

    void SetPaused(bool paused) override {
        // A repeated call must end here: alSourcePlay on a source that is already playing restarts
        // it from the beginning.
        if (paused == paused_) return;
        paused_ = paused;
        if (!hasDevice() || device_.loopback()) return; // the loopback renders silence while paused
        device_.Use();
        if (device_.PauseDevice(paused)) return;
        for (auto& v : voices_.all())
            if (v.busy) (paused ? alSourcePause : alSourcePlay)(v.source);
    }

    void EndFrame(float dt) override {
        if (!hasDevice()) return;
        device_.Use();
        // Streams are fed before Render below mixes them, and not at all while paused.
        if (!paused_)
            for (auto& v : voices_.all())
                if (v.busy && v.stream) v.stream->Pump(v.source);
        if (!device_.loopback()) return;
        // The total is passed on, not dt, so rounding does not add up: at 44100 Hz and 144 frames
        // a second each frame is due 306.25 samples, and four frames give 1225, not 4 * 306 =
        // 1224. Time runs on while paused, as silence.
        elapsed_ += static_cast<double>(std::max(dt, 0.0f));
        device_.Render(elapsed_, paused_, config_);
    }

  private:
    ClipId Keep(Clip clip) {
        clips_.push_back(std::move(clip));
        // The id is the index plus one, so 0 names no clip. Clips are never removed, which keeps
        // earlier ids valid.
        return ClipId{static_cast<std::uint32_t>(clips_.size())};
    }

    // The pointer lasts only until the next Keep, which may move the vector's storage.
    const Clip* ClipOf(ClipId id) const {
        return id.value > 0 && id.value <= clips_.size() ? &clips_[id.value - 1] : nullptr;
    }

    // Declared before voices_, whose initializer reads maxVoices from it.
    OpenALConfig config_;
    openal::Device device_;
    openal::Reverb reverb_;
    openal::Voices voices_;
    std::vector<Clip> clips_;
    Vector3 listener_{0};
    bool paused_ = false;
    double elapsed_ = 0;
};

} // namespace

std::unique_ptr<OpenALAudio> MakeOpenALAudio(OpenALConfig config) {
    return std::make_unique<OpenALAudioImpl>(std::move(config));
}

} // namespace kestrin
