// A sound file from the fuzzer, through the game's own clip loader (found in a content folder and checked
// against the sound limits), then decoded as the engine decodes it for the sound backend: whole within the
// budget, or as a stream read a stretch at a time and looped back. Whatever the bytes, the loader gives a
// clip, silent ones say why, and nothing decodes to more than the file declared or than the budget allows.
#include "platform/audio.h"
#include "platform/sound_decode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = "/tmp/kestrin-fuzz-audio-" + std::to_string(::getpid());
    static const bool made = fs::create_directories(dir / "audio") || fs::is_directory(dir / "audio");
    if (!made) return 0;
    const fs::path file = dir / "audio" / "clip";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string warning;
    auto asset = LoadAudioClipAsset(dir.string(), "clip", &warning);
    if (!asset) __builtin_trap(); // a file inside the content folder is never a load error
    auto clip = std::static_pointer_cast<AudioClip>(asset);
    if (clip->file.empty()) {
        if (warning.empty()) __builtin_trap(); // a silent clip says why
        return 0;
    }
    if (!std::isfinite(clip->length) || clip->length <= 0) __builtin_trap();

    // What the backend is handed: the same file opens under the same checks.
    std::string err;
    auto reader = SoundReader::Open(clip->file, &err);
    if (!reader) __builtin_trap();
    const SoundFormat& f = reader->format();
    const SoundLimits limits;
    if (!f.streamed()) {
        DecodedSound sound;
        if (!DecodeSound(*reader, sound, &err)) return 0;
        if (sound.channels != f.outputChannels() || sound.samples.size() % sound.channels != 0)
            __builtin_trap();
        if (sound.frames() > static_cast<std::uint64_t>(f.frames)) __builtin_trap();
        if (sound.samples.size() * sizeof(std::int16_t) > limits.maxDecodedBytes) __builtin_trap();
        return 0;
    }
    // A stream as it plays: stretches of 8192 frames, back to the start when one runs out.
    std::vector<std::int16_t> chunk;
    bool rewound = false;
    for (int i = 0; i < 16; ++i) {
        std::size_t got = reader->Read(8192, chunk);
        if (got > 8192 || chunk.size() != got * static_cast<std::size_t>(f.outputChannels()))
            __builtin_trap();
        if (got == 0) {
            if (rewound || !reader->Rewind()) break;
            rewound = true;
        }
    }
    return 0;
}
