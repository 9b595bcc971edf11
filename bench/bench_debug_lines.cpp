// What the debug lines cost the Facility's frame on the CPU: gathering the frame (objects, lights, meshes
// and, when shown, the lines of colliders, triggers, the navigation mesh and the agents' paths) for a backend
// that keeps the frame without drawing it. Off, the lines should cost nothing.
#include <benchmark/benchmark.h>

#include "game.h"
#include "platform/render.h"
#include "support/world.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace kestrin;

class KeepFrame final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "frame keeper"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{1}; }
    TextureId UploadTexture(const ImageData&) override { return TextureId{}; }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

void Gather(benchmark::State& state, bool lines) {
    RegisterGameComponents();
    testing::WorldOptions o;
    o.contentDir = KESTRIN_CONTENT_DIR;
    testing::World w(o);
    RenderState& rs = w.engine().render();
    rs.SetBackend(std::make_unique<KeepFrame>());
    std::string err;
    if (!w.LoadScene("Facility", &err)) {
        std::fprintf(stderr, "bench_debug_lines: Facility: %s\n", err.c_str());
        std::exit(1);
    }
    rs.debugLines = lines;
    w.Step(120); // the agents on their ways
    for (auto _ : state)
        rs.DrawFrame();
    state.counters["lines"] = static_cast<double>(rs.lastFrame().lines.size());
    state.counters["items"] = static_cast<double>(rs.lastFrame().items.size());
}

void BM_Facility_GatherFrame_LinesOff(benchmark::State& state) { Gather(state, false); }
void BM_Facility_GatherFrame_LinesOn(benchmark::State& state) { Gather(state, true); }
BENCHMARK(BM_Facility_GatherFrame_LinesOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Facility_GatherFrame_LinesOn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
