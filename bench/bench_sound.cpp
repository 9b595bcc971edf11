// The cost of sound in a frame: 32 playing 3D sources (four of them behind low-pass filters) and a reverb
// zone, mixed through the loopback device, against the same frame with sound off.
#include "backends/openal/openal_audio.h"
#include "game.h"
#include "platform/audio.h"
#include "platform/reflect.h"
#include "platform/render.h"
#include "support/world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const char* kClips[] = {"audio/atmosphere/facility_hum.wav", "audio/zones/lab_machinery.wav",
                        "audio/zones/vent_drone.wav",        "audio/ambient/dripping_water.wav",
                        "audio/ambient/pipe_hiss.wav",       "characters/standard/patrol.wav"};

// Builds the same objects whatever the flags say: sound only decides whether the loopback device
// is asked for, and reverb only picks the zone's preset. The difference between two runs is
// therefore the cost of the audio work.
std::unique_ptr<World> MakeScene(bool sound, bool reverb) {
    RegisterGameComponents();
    WorldOptions o;
    o.backends = false;
    o.loopbackAudio = sound;
    auto w = std::make_unique<World>(o);
    w->sounds().recording = false;
    GameObject* cam = w->Create("Listener");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    auto* zone = cam->AddComponent<AudioReverbZone>();
    zone->reverbPreset = reverb ? AudioReverbPreset::StoneCorridor : AudioReverbPreset::Off;
    for (int i = 0; i < 32; ++i) {
        // 0.196 radians is about a 32nd of a full turn, which spaces the sources evenly on a
        // circle of radius 8.
        float a = static_cast<float>(i) * 0.196f;
        GameObject* g =
            w->Create("Source " + std::to_string(i), Vector3(8 * std::cos(a), 1, 8 * std::sin(a)));
        auto* s = g->AddComponent<AudioSource>();
        std::string path = kClips[i % 6], err;
        auto clip = AssetRegistry::Get().Load(AudioClip::kAssetKind, path, &err);
        s->clip = Asset<AudioClip>(std::static_pointer_cast<AudioClip>(clip), path);
        // Looping keeps the sources playing however many iterations the benchmark takes.
        s->loop = true;
        s->spatialBlend = 1;
        s->volume = 0.3f;
        // True for sources 0, 8, 16 and 24, which get cutoffs of 800, 3200, 5600 and 8000.
        if (i % 8 == 0)
            g->AddComponent<AudioLowPassFilter>()->SetCutoff(800.0f + 300.0f * static_cast<float>(i));
        s->Play();
    }
    // The first frames run here, outside the timed loop.
    w->Step(5);
    return w;
}

void Frame(benchmark::State& state, bool sound, bool reverb = true) {
    auto w = MakeScene(sound, reverb);
    // A missing device counts as an error only when sound was asked for; carrying on would time a
    // silent frame under the wrong name.
    if (sound && !w->loopback()) {
        state.SkipWithError("the OpenAL loopback device cannot be opened");
        return;
    }
    GameObject* cam = w->Find("Listener");
    float yaw = 0;
    for (auto _ : state) {
        yaw += 1.0f; // the listener turns, so every source's panning changes each frame
        cam->transform().SetEulerAngles(Vector3(0, yaw, 0));
        w->Step();
        // Called every frame with sound on or off, so the loop body is the same in both cases.
        w->ClearMix();
    }
    // Without sound there may be no loopback to ask, hence the guard. The number is read once,
    // after the last frame.
    if (sound) state.counters["voices"] = static_cast<double>(w->loopback()->voicesInUse());
}

void BM_FrameWith32SourcesFiltersAndReverb(benchmark::State& state) { Frame(state, true); }
// What the reverb zone's share is.
void BM_FrameWith32SourcesAndFiltersNoReverb(benchmark::State& state) { Frame(state, true, false); }
// Reverb keeps its default of true, so the scene matches the first benchmark's in all but the
// device.
void BM_SameFrameWithSoundOff(benchmark::State& state) { Frame(state, false); }

} // namespace

BENCHMARK(BM_FrameWith32SourcesFiltersAndReverb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith32SourcesAndFiltersNoReverb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameFrameWithSoundOff)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
