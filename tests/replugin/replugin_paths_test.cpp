// Every kernel this build and machine can run, called directly through the
// internal hook: each must give the same verdicts and change lists as the
// one-box-at-a-time path, whatever the count, and the eight-box append must be
// right for every pattern of changed lanes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "replugin_internal.h"
#include "replugin_support.h"

namespace kestrin::replugin::testing {
namespace {

struct PathOutcome {
    std::vector<int> results;
    std::vector<int> changes;
    bool guardsIntact = true;
};

// Like RunCheck, with guard entries after both output arrays, on a given path.
PathOutcome RunOn(RePath path, const std::vector<float>& bounds, const std::vector<int>& initial,
                  float threshold) {
    const int count = int(initial.size());
    std::vector<int> results(initial);
    results.resize(count + GuardCount, Guard);
    std::vector<int> diff(count + GuardCount, Guard);
    int changeCount = -1;
    ReCheckBoundsOn(path, bounds.data(), count, results.data(), threshold, diff.data(), &changeCount);
    PathOutcome out;
    for (int g = count; g < count + GuardCount; ++g)
        out.guardsIntact = out.guardsIntact && results[g] == Guard && diff[g] == Guard;
    out.results.assign(results.begin(), results.begin() + count);
    if (changeCount >= 0 && changeCount <= count)
        out.changes.assign(diff.begin(), diff.begin() + changeCount);
    return out;
}

std::vector<RePath> VectorPaths() {
    std::vector<RePath> paths;
    for (RePath p : {RE_PATH_BLOCK4, RE_PATH_AVX2})
        if (RePathAvailable(p)) paths.push_back(p);
    return paths;
}

TEST(KernelPaths, SelectedPathIsOneThatRuns) {
    EXPECT_TRUE(RePathAvailable(ReSelectedPath()));
    EXPECT_TRUE(RePathAvailable(RE_PATH_SCALAR));
#if defined(__x86_64__)
    EXPECT_TRUE(RePathAvailable(RE_PATH_BLOCK4));
    EXPECT_EQ(ReSelectedPath(), __builtin_cpu_supports("avx2") ? RE_PATH_AVX2 : RE_PATH_BLOCK4);
#endif
}

TEST(KernelPaths, AllPathsAgreeOnRandomBoxesAtEveryCount) {
    const std::vector<RePath> paths = VectorPaths();
    if (paths.empty()) GTEST_SKIP() << "no vector kernel in this build";
    std::mt19937 rng(77);
    const int entryValues[] = {0, 1, 1, 1, 2, -3};
    for (int count : {1, 4, 7, 8, 9, 12, 15, 16, 17, 23, 33, 257, 1000}) {
        SCOPED_TRACE(count);
        const std::vector<float> bounds = Flatten(RandomBoxes(count, 500u + unsigned(count)));
        std::vector<int> initial(count);
        for (int& v : initial)
            v = entryValues[rng() % 6];
        for (const ReferenceView& view :
             {ReferenceView{60.0f, 250.0f, 0, 1.7f, 0}, ReferenceView{35.0f, 120.0f, -80.0f, 10.0f, 40.0f}}) {
            ApplyView(view);
            for (float threshold : {16.0f, 3.5f, 0.0f}) {
                const PathOutcome scalar = RunOn(RE_PATH_SCALAR, bounds, initial, threshold);
                for (RePath path : paths) {
                    SCOPED_TRACE("path " + std::to_string(int(path)));
                    const PathOutcome out = RunOn(path, bounds, initial, threshold);
                    EXPECT_EQ(out.results, scalar.results);
                    EXPECT_EQ(out.changes, scalar.changes);
                    EXPECT_TRUE(out.guardsIntact);
                }
            }
        }
    }
}

TEST(KernelPaths, EveryPatternOfChangedLanesIsListed) {
    // Block m of eight boxes gets entry values that differ from the verdict
    // exactly in the lanes set in m, so all 256 change masks occur; five more
    // boxes fall in the remainder.
    constexpr int blocks = 256;
    const int count = 8 * blocks + 5;
    const ReferenceView view{60.0f, 250.0f, 0, 1.7f, 0};
    const std::vector<float> bounds = Flatten(RandomBoxes(count, 4242));
    const ReferenceConstants constants = ReferenceConstantsFor(view, 16.0f);
    std::vector<int> initial(count);
    std::vector<int> expectedResults(count);
    std::vector<int> expectedChanges;
    for (int i = 0; i < count; ++i) {
        const int verdict = ReferenceVerdict(view, constants, bounds.data() + 6 * i);
        const bool change = i < 8 * blocks ? ((i / 8) >> (i % 8) & 1) != 0 : i % 2 == 0;
        initial[i] = change ? 1 - verdict : verdict;
        expectedResults[i] = verdict;
        if (change) expectedChanges.push_back(i);
    }
    ApplyView(view);
    for (RePath path : {RE_PATH_SCALAR, RE_PATH_BLOCK4, RE_PATH_AVX2}) {
        if (!RePathAvailable(path)) continue;
        SCOPED_TRACE("path " + std::to_string(int(path)));
        const PathOutcome out = RunOn(path, bounds, initial, 16.0f);
        EXPECT_EQ(out.results, expectedResults);
        EXPECT_EQ(out.changes, expectedChanges);
        EXPECT_TRUE(out.guardsIntact);
    }
}

} // namespace
} // namespace kestrin::replugin::testing
