// Small-shadow plugin throughput: the plugin's kernel against the plain
// one-box-at-a-time rule and against merely streaming the same bytes (the
// memory bound). Items are boxes; bytes are the 24 bytes of each box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "replugin.h"
#include "replugin_internal.h"
#include "replugin_reference.h"

namespace {

using kestrin::replugin::ReferenceView;

// Every checking benchmark passes this same threshold, so their change counts and kept counts can
// be set side by side.
constexpr float Threshold = 16.0f;

// A level's worth of casters: pebbles to buildings, scattered over a square
// kilometre, with the camera walking between two spots 80 m apart so that a
// share of verdicts flips on every call.
struct Scene {
    // Six floats for each box: x, y and z of its place, then its three sizes.
    std::vector<float> bounds;
    // One verdict for each box, handed back to the next call as the last one left it, and never
    // reset between benchmarks of the same count.
    std::vector<int> results;
    std::vector<int> diff;
    ReferenceView views[2] = {{60.0f, 400.0f, -40.0f, 1.7f, 0.0f}, {60.0f, 400.0f, 40.0f, 1.7f, 0.0f}};
};

// Builds the boxes for a count once and hands out the same scene afterwards, so benchmarks of
// equal size read identical data. The reference stays good while other counts are added, because a
// std::map doesn't move its elements.
Scene& SceneOf(int count) {
    static std::map<int, Scene> scenes;
    Scene& s = scenes[count];
    if (s.bounds.empty()) {
        // A fixed seed gives the same boxes on every run of the program with the same standard
        // library.
        std::mt19937 rng(20240611u);
        std::uniform_real_distribution<float> ground(-500.0f, 500.0f);
        std::uniform_real_distribution<float> height(0.0f, 20.0f);
        // Drawing the logarithm evenly favours small boxes: half the sizes fall below about 1.7,
        // the square root of 0.1 times 30, where an even draw would put half below about 15.
        std::uniform_real_distribution<float> logSize(std::log(0.1f), std::log(30.0f));
        s.bounds.reserve(6 * std::size_t(count));
        for (int i = 0; i < count; ++i) {
            // A braced list is evaluated left to right, so the draws keep their order; as plain
            // function arguments they could be drawn in any order.
            s.bounds.insert(s.bounds.end(), {ground(rng), height(rng), ground(rng), std::exp(logSize(rng)),
                                             std::exp(logSize(rng)), std::exp(logSize(rng))});
        }
        // Every box starts with the verdict that Kept counts.
        s.results.assign(count, 1);
        s.diff.assign(count, 0);
    }
    return s;
}

// CheckBounds takes no view of its own, so this has to run before each call. It sits inside the
// timed loops, and its cost is part of the kernel's figure.
void ApplyView(const ReferenceView& v) {
    SetFrustum(16.0f / 9.0f, v.fovDegrees, 0.1f, v.farClip, v.x, v.y, v.z, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f,
               0.0f);
}

// Turns totals over the whole run into rates. At 100,000 boxes one call counts as 100,000 items
// and 2.4 MB.
void Report(benchmark::State& state, int count, std::int64_t changes, std::int64_t kept) {
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * std::int64_t(6 * sizeof(float)));
    const double calls = double(state.iterations());
    state.counters["changes/call"] = double(changes) / calls;
    // A snapshot after the last call, not an average: an even number of iterations ends on the
    // second view, an odd number on the first.
    state.counters["kept"] = double(kept);
}

std::int64_t Kept(const std::vector<int>& results) {
    std::int64_t kept = 0;
    for (int r : results)
        kept += r == 1;
    return kept;
}

void BM_CheckBoundsKernel(benchmark::State& state) {
    const int count = int(state.range(0));
    Scene& s = SceneOf(count);
    std::int64_t changes = 0;
    unsigned frame = 0;
    for (auto _ : state) {
        // The low bit of the counter alternates the views, starting with the one at x = -40.
        ApplyView(s.views[frame++ & 1u]);
        int changeCount = 0;
        CheckBounds(s.bounds.data(), count, s.results.data(), Threshold, s.diff.data(), &changeCount);
        benchmark::DoNotOptimize(changeCount);
        // Makes the compiler treat the written verdicts and differences as read, so the stores
        // can't be dropped.
        benchmark::ClobberMemory();
        changes += changeCount;
    }
    Report(state, count, changes, Kept(s.results));
}

// One kernel by name, as KESTRIN_REPLUGIN_KERNEL would force it: 0 scalar, 1 four boxes (SSE2 or NEON),
// 2 eight boxes (AVX2). A kernel this machine cannot run is skipped.
void BM_CheckBoundsPath(benchmark::State& state) {
    const auto path = static_cast<RePath>(state.range(0));
    const int count = int(state.range(1));
    // Asked before the scene is built, so a skipped kernel never touches the shared verdicts.
    if (!RePathAvailable(path)) {
        state.SkipWithError("kernel not available on this machine");
        return;
    }
    Scene& s = SceneOf(count);
    std::int64_t changes = 0;
    unsigned frame = 0;
    for (auto _ : state) {
        ApplyView(s.views[frame++ & 1u]);
        int changeCount = 0;
        ReCheckBoundsOn(path, s.bounds.data(), count, s.results.data(), Threshold, s.diff.data(),
                        &changeCount);
        benchmark::DoNotOptimize(changeCount);
        benchmark::ClobberMemory();
        changes += changeCount;
    }
    Report(state, count, changes, Kept(s.results));
}

void BM_CheckBoundsScalar(benchmark::State& state) {
    const int count = int(state.range(0));
    Scene& s = SceneOf(count);
    std::int64_t changes = 0;
    unsigned frame = 0;
    for (auto _ : state) {
        // The reference rule takes the view as an argument, so this loop makes no SetFrustum call.
        const ReferenceView& view = s.views[frame++ & 1u];
        int changeCount = 0;
        kestrin::replugin::ReferenceCheckBounds(view, s.bounds.data(), count, s.results.data(), Threshold,
                                                s.diff.data(), &changeCount);
        benchmark::DoNotOptimize(changeCount);
        benchmark::ClobberMemory();
        changes += changeCount;
    }
    Report(state, count, changes, Kept(s.results));
}

// Summing with several independent vector accumulators keeps the adds off the
// critical path, so this runs at the speed the bytes arrive.
float StreamSum(const float* p, std::size_t n) {
    std::size_t i = 0;
    float tail = 0.0f;
#if defined(__SSE2__)
    // Each add waits only for the previous one in its own accumulator, so four can be in flight at
    // once, covering 16 floats a step.
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (; i + 16 <= n; i += 16) {
        a0 = _mm_add_ps(a0, _mm_loadu_ps(p + i));
        a1 = _mm_add_ps(a1, _mm_loadu_ps(p + i + 4));
        a2 = _mm_add_ps(a2, _mm_loadu_ps(p + i + 8));
        a3 = _mm_add_ps(a3, _mm_loadu_ps(p + i + 12));
    }
    // _mm_store_ps needs a 16-byte aligned address; the loads above use the unaligned form because
    // a vector of floats promises less.
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
    tail = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#elif defined(__ARM_NEON)
    float32x4_t a0 = vdupq_n_f32(0.0f), a1 = a0, a2 = a0, a3 = a0;
    for (; i + 16 <= n; i += 16) {
        a0 = vaddq_f32(a0, vld1q_f32(p + i));
        a1 = vaddq_f32(a1, vld1q_f32(p + i + 4));
        a2 = vaddq_f32(a2, vld1q_f32(p + i + 8));
        a3 = vaddq_f32(a3, vld1q_f32(p + i + 12));
    }
    float lanes[4];
    vst1q_f32(lanes, vaddq_f32(vaddq_f32(a0, a1), vaddq_f32(a2, a3)));
    tail = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    // Takes the last n % 16 floats, or all of them where neither vector path is compiled in. Both
    // registered sizes divide evenly: 600,000 floats make 37,500 full steps.
    for (; i < n; ++i)
        tail += p[i];
    return tail;
}

void BM_StreamingRead(benchmark::State& state) {
    const int count = int(state.range(0));
    Scene& s = SceneOf(count);
    for (auto _ : state) {
        float sum = StreamSum(s.bounds.data(), s.bounds.size());
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    // No verdicts are made here, so both counters are zero and only the rates matter.
    Report(state, count, 0, 0);
}

BENCHMARK(BM_CheckBoundsKernel)->Arg(100'000)->Arg(1'000'000);
// Each of the three kernels runs at both sizes, six runs in all.
BENCHMARK(BM_CheckBoundsPath)->ArgsProduct({{0, 1, 2}, {100'000, 1'000'000}});
BENCHMARK(BM_CheckBoundsScalar)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(BM_StreamingRead)->Arg(100'000)->Arg(1'000'000);

} // namespace

BENCHMARK_MAIN();
