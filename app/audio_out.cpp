#include "audio_out.h"
#include "platform/engine.h"

#include "backends/openal/openal_audio.h"
#include "platform/audio.h"

namespace kestrin {

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() { Finish(); }

bool AudioOut::Install(Engine& engine, const Options& o, std::string* error) {
    OpenALConfig c;
    c.log = [&engine](const std::string& m) { engine.LogWarning("sound: " + m); };
    if (o.mode == RunMode::Windowed) {
        c.output = OpenALConfig::Output::Device;
    } else if (!o.audioOut.empty() || o.mode == RunMode::Offscreen) {
        // Offscreen runs mix without a device, one frame of samples per frame, so a run sounds the same
        // every time; headless runs mix only when asked for the file.
        c.output = OpenALConfig::Output::Loopback;
        if (!o.audioOut.empty()) {
            wav_ = std::make_unique<WavWriter>(o.audioOut, c.sampleRate);
            if (!wav_->ok()) {
                if (error) *error = "cannot write the sound file " + wav_->error();
                wav_.reset();
                return false;
            }
            c.sink = [w = wav_.get()](const float* s, std::size_t frames) { w->Write(s, frames); };
        }
    } else {
        return true; // headless: no mixer at all
    }
    engine.audio().SetBackend(MakeOpenALAudio(std::move(c)));
    return true;
}

void AudioOut::Finish() {
    if (wav_) wav_->Close();
}

} // namespace kestrin
