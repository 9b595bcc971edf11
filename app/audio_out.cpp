#include "audio_out.h"
#include "platform/engine.h"

#include "run_modes.h"

#include "platform/backend_table.h"
#include "platform/engine.h"

namespace kestrin {

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() { Finish(); }

bool AudioOut::Install(Engine& engine, const Options& o, const BackendTable& table, std::string* error) {
    AudioSettings s;
    s.log = [&engine](const std::string& m) { engine.LogWarning("sound: " + m); };
    // Offscreen runs mix without a device, one frame of samples per frame, so a run sounds the same every
    // time; headless runs mix only when asked for the file (the table's rows say which).
    s.mixFile = o.audioOut;
    return InstallRunAudio(table, ToBackendMode(o.mode), s, engine, &closeMix_, error);
}

void AudioOut::Finish() {
    if (closeMix_) closeMix_();
}

} // namespace kestrin
