// The same verdicts on every machine: a fixed set of 10,000 boxes, built bit for bit the same on x86-64 and
// on 64-bit ARM, judged under a few views by every kernel this machine runs (SSE2 and AVX2 on x86-64, NEON
// on ARM) and by the one-box reference. The reference's verdicts are also held against digests recorded
// from it on x86-64, so an ARM build that judges differently from an x86 one fails here even when its own
// kernels agree with each other.
//
// Besides ordinary boxes the set holds the rule's edges: boxes whose apparent size equals the threshold to
// the last bit or sits one step of float either side of it, spheres the camera stands exactly on, boxes
// one step either side of the far cut, the same boxes mirrored behind the camera, degenerate sizes and
// boxes holding NaN or infinity.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "replugin_internal.h"
#include "replugin_support.h"

namespace kestrin::replugin::testing {
namespace {

constexpr int kBoxes = 10000;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Integer-only random numbers: no library distribution and no libm call, so both architectures build the
// same boxes.
struct Rng {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(Next() % n); }
    // A multiple of 1/256 in [-limit, limit]: exact in a float.
    float Coordinate(int limit) {
        return float(int(Below(std::uint32_t(2 * limit * 256 + 1))) - limit * 256) / 256.0f;
    }
    // A size from about 0.03 to 64, spread evenly in scale: a random mantissa under a random exponent.
    float Size() {
        const std::uint32_t exponent = 127 - 5 + Below(11);
        return std::bit_cast<float>(exponent << 23 | std::uint32_t(Next() & 0x7FFFFF));
    }
};

struct Scenario {
    const char* name;
    ReferenceView view;
    float threshold;
    std::uint64_t verdictDigest; // of the reference's verdicts, recorded on x86-64
    int kept;                    // of the reference's verdicts, recorded on x86-64
};

// The edges are built for the views at the origin: pixel edges for 16 pixels, the far edge for a threshold
// of 0 (so that only the far cut drops), sphere surfaces for a threshold no box reaches.
const ReferenceView kOrigin{60.0f, 500.0f, 0, 0, 0};

const Scenario kScenarios[] = {
    {"Pixels16", kOrigin, 16.0f, 16391277818870858996ull, 6989},
    {"FarCutOnly", kOrigin, 0.0f, 16290410879504165205ull, 9690},
    {"SphereSurface", kOrigin, 1.0e9f, 6536482329135057780ull, 111},
    {"OffsetNarrow", {35.0f, 120.0f, 12.5f, 1.75f, -40.25f}, 3.5f, 554209194981285188ull, 1721},
};

int Verdict(const ReferenceView& view, float threshold, const Box& b) {
    const float f[6] = {b.cx, b.cy, b.cz, b.sx, b.sy, b.sz};
    return ReferenceVerdict(view, ReferenceConstantsFor(view, threshold), f);
}

// The float before or after x toward +inf.
float Up(float x) { return std::nextafter(x, Inf); }
float Down(float x) { return std::nextafter(x, -Inf); }

// A unit-ish direction with exact components, for placing edge boxes around the camera.
void Direction(Rng& rng, float& x, float& y, float& z) {
    x = rng.Coordinate(4);
    y = rng.Coordinate(1);
    z = rng.Coordinate(4);
    if (x == 0 && y == 0 && z == 0) z = 1;
}

// Boxes whose apparent size is at the threshold: for a centre and a size direction, the two neighbouring
// scales between which the verdict turns.
void AddPixelEdges(Rng& rng, std::vector<Box>& out, int wanted) {
    const ReferenceConstants c = ReferenceConstantsFor(kOrigin, 16.0f);
    while (wanted > 0) {
        float dx, dy, dz, ux, uy, uz;
        Direction(rng, dx, dy, dz);
        Direction(rng, ux, uy, uz);
        const float dist = 1.0f + float(rng.Below(400));
        const float cx = dx * dist, cy = dy * dist, cz = dz * dist;
        const double d2 = double(cx) * cx + double(cy) * cy + double(cz) * cz;
        const double u2 = double(ux) * ux + double(uy) * uy + double(uz) * uz;
        // Scale t with (t u)^2 sizeFactor = d^2, then walk the float grid to where the verdict turns.
        float t = float(std::sqrt(d2 / (u2 * double(c.sizeFactor))));
        auto at = [&](float s) { return Box{cx, cy, cz, ux * s, uy * s, uz * s}; };
        for (int step = 0; step < 64 && Verdict(kOrigin, 16.0f, at(t)) == 1; ++step)
            t = Down(t);
        for (int step = 0; step < 64 && Verdict(kOrigin, 16.0f, at(Up(t))) == 0; ++step)
            t = Up(t);
        const Box drop = at(t), keep = at(Up(t));
        if (Verdict(kOrigin, 16.0f, drop) != 0 || Verdict(kOrigin, 16.0f, keep) != 1) continue;
        out.push_back(drop);
        out.push_back(keep);
        wanted -= 2;
    }
}

// Boxes exactly at the threshold, to the last bit: a size a along one axis and a centre at distance b on
// another with a^2 sizeFactor == b^2 in floats. Equality keeps the shadow.
void AddExactPixelEdges(std::vector<Box>& out, int wanted) {
    const ReferenceConstants c = ReferenceConstantsFor(kOrigin, 16.0f);
    for (float a = 0.05f; wanted > 0 && a < 8.0f; a *= 1.07f) {
        const float p = (a * a) * c.sizeFactor;
        const float b = float(std::sqrt(double(p)));
        for (float cand : {Down(b), b, Up(b)}) {
            if (cand * cand != p) continue;
            out.push_back({cand, 0, 0, a, 0, 0}); // to the side
            out.push_back({0, 0, cand, 0, a, 0}); // straight ahead, the size along another axis
            wanted -= 2;
            break;
        }
    }
}

// Cameras exactly on a sphere: with the threshold out of reach sizeFactor is exactly 1/4, so the box drops
// only when d > r. Centres and sizes are small integers of Pythagorean quadruples, exact in floats.
void AddSphereSurfaces(std::vector<Box>& out) {
    const int quadruples[][4] = {{3, 4, 0, 5}, {5, 12, 0, 13}, {8, 15, 0, 17}, {2, 3, 6, 7},
                                 {1, 4, 8, 9}, {4, 4, 7, 9},   {6, 6, 7, 11},  {2, 6, 9, 11}};
    for (const auto& q : quadruples) {
        const float x = float(q[0]), y = float(q[1]), z = float(q[2]), diameter = float(2 * q[3]);
        out.push_back({x, y, z, 2 * x, 2 * y, 2 * z});    // on the surface: kept
        out.push_back({x, y, z, diameter, 0, 0});         // the same sphere from a flat box: kept
        out.push_back({x, y, z, Down(diameter), 0, 0});   // one step smaller: dropped
        out.push_back({-y, z, -x, 0, 0, diameter});       // on the surface, behind and turned
        out.push_back({x, y, z, -2 * x, -2 * y, -2 * z}); // negative sizes count as their lengths
    }
}

// One step of float either side of the far cut d = far + r, along random directions.
void AddFarEdges(Rng& rng, std::vector<Box>& out, int wanted) {
    while (wanted > 0) {
        float dx, dy, dz;
        Direction(rng, dx, dy, dz);
        const float size = rng.Size();
        const double len = std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
        const double r = 0.5 * std::sqrt(3.0) * size;
        float k = float((double(kOrigin.farClip) + r) / len);
        auto at = [&](float s) { return Box{dx * s, dy * s, dz * s, size, size, size}; };
        for (int step = 0; step < 64 && Verdict(kOrigin, 0.0f, at(k)) == 0; ++step)
            k = Down(k);
        for (int step = 0; step < 64 && Verdict(kOrigin, 0.0f, at(Up(k))) == 1; ++step)
            k = Up(k);
        const Box keep = at(k), drop = at(Up(k));
        if (Verdict(kOrigin, 0.0f, keep) != 1 || Verdict(kOrigin, 0.0f, drop) != 0) continue;
        out.push_back(keep);
        out.push_back(drop);
        wanted -= 2;
    }
}

// Sizes and values the rule must survive.
void AddOddBoxes(std::vector<Box>& out) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = 1.0e20f; // its square overflows to infinity
    const std::vector<Box> odd = {
        {0, 0, 0, 0, 0, 0},       {0, 0, 10, 0, 0, 0},       {0, 0, 10, 0, 3, 0},
        {0, 0, 10, 0, 0, 0.001f}, {0, 0, 10, tiny, tiny, 0}, {0, 0, 400, big, 0, 0},
        {big, 0, 0, 1, 1, 1},     {0, 0, 1.0e-30f, 0, 0, 0}, {5, 5, 5, -1, -1, -1},
        {Inf, 0, 0, 1, 1, 1},     {0, -Inf, 0, 1, 1, 1},     {0, 0, 10, Inf, 1, 1},
        {0, 0, 10, 1, -Inf, 1},   {Inf, 0, 0, Inf, 0, 0},    {0, 0, 0, Inf, Inf, Inf},
        {0, 0, 600, 0, 0, 0},     {0, 0, -600, 0, 0, 0},     {0, 0, 600, Inf, 0, 0},
    };
    out.insert(out.end(), odd.begin(), odd.end());
    // NaN in each of the six places, near and far, big and small.
    for (int slot = 0; slot < 6; ++slot)
        for (const Box& base : {Box{0, 0, 10, 1, 1, 1}, Box{0, 0, 900, 0.01f, 0.01f, 0.01f}}) {
            float f[6] = {base.cx, base.cy, base.cz, base.sx, base.sy, base.sz};
            f[slot] = NaN;
            out.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
        }
}

// The fixed set: the edges, their mirror images behind the camera, then ordinary boxes from pebbles to
// buildings, all shuffled so that every kind of box lands in every lane of every kernel.
std::vector<Box> BuildBoxes() {
    Rng rng{20261223};
    std::vector<Box> edges;
    AddPixelEdges(rng, edges, 600);
    AddExactPixelEdges(edges, 60);
    AddFarEdges(rng, edges, 300);
    AddSphereSurfaces(edges);
    AddOddBoxes(edges);
    const std::size_t front = edges.size();
    for (std::size_t i = 0; i < front; ++i) {
        const Box& b = edges[i];
        edges.push_back({-b.cx, -b.cy, -b.cz, b.sx, b.sy, b.sz});
    }
    std::vector<Box> boxes = edges;
    while (boxes.size() < std::size_t(kBoxes))
        boxes.push_back({rng.Coordinate(300), rng.Coordinate(30), rng.Coordinate(300), rng.Size(), rng.Size(),
                         rng.Size()});
    for (std::size_t i = boxes.size() - 1; i > 0; --i)
        std::swap(boxes[i], boxes[rng.Below(std::uint32_t(i + 1))]);
    return boxes;
}

// FNV-1a over 32-bit words, fed by value so byte order plays no part.
struct Digest {
    std::uint64_t h = 0xCBF29CE484222325ull;
    void Add(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    }
};

std::uint64_t DigestOf(const std::vector<float>& f) {
    Digest d;
    for (float x : f)
        d.Add(std::bit_cast<std::uint32_t>(x));
    return d.h;
}

std::uint64_t DigestOf(const std::vector<int>& v) {
    Digest d;
    for (int x : v)
        d.Add(std::uint32_t(x));
    return d.h;
}

std::vector<RePath> PathsHere() {
    std::vector<RePath> paths;
    for (RePath p : {RE_PATH_SCALAR, RE_PATH_BLOCK4, RE_PATH_AVX2})
        if (RePathAvailable(p)) paths.push_back(p);
    return paths;
}

std::string Describe(const std::vector<float>& f, int i) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "box %d {%a, %a, %a, %a, %a, %a}", i, f[6 * i], f[6 * i + 1], f[6 * i + 2],
                  f[6 * i + 3], f[6 * i + 4], f[6 * i + 5]);
    return buf;
}

struct BoxSet {
    std::vector<Box> boxes = BuildBoxes();
    std::vector<float> bounds = Flatten(boxes);
};

// Built once for all the tests below.
const BoxSet& Set() {
    static const BoxSet set;
    return set;
}

TEST(Equivalence, TheBoxSetIsTheSameOnEveryMachine) {
    ASSERT_EQ(Set().bounds.size(), std::size_t(6 * kBoxes));
    EXPECT_EQ(DigestOf(Set().bounds), 1735945731668985310ull)
        << "the generator built a different set of boxes";
}

TEST(Equivalence, TheVectorKernelOfThisMachineIsTheOneChecked) {
#if defined(__aarch64__)
    EXPECT_TRUE(RePathAvailable(RE_PATH_BLOCK4)) << "the NEON kernel is not built";
    EXPECT_EQ(ReSelectedPath(), RE_PATH_BLOCK4);
#elif defined(__x86_64__)
    EXPECT_TRUE(RePathAvailable(RE_PATH_BLOCK4)) << "the SSE2 kernel is not built";
    if (!RePathAvailable(RE_PATH_AVX2)) std::printf("this machine has no AVX2: only SSE2 is checked\n");
#endif
}

TEST(Equivalence, TheReferenceGivesTheRecordedVerdicts) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const ReferenceConstants c = ReferenceConstantsFor(s.view, s.threshold);
        std::vector<int> verdicts(kBoxes);
        int kept = 0;
        for (int i = 0; i < kBoxes; ++i)
            kept += verdicts[i] = ReferenceVerdict(s.view, c, Set().bounds.data() + 6 * i);
        EXPECT_EQ(kept, s.kept);
        EXPECT_EQ(DigestOf(verdicts), s.verdictDigest);
    }
}

TEST(Equivalence, EveryKernelAgreesWithTheReferenceBoxForBox) {
    // Scenario after scenario, as frames follow each other: each call finds the last call's verdicts in
    // `results` and lists what changed.
    for (int count : {kBoxes, kBoxes - 3}) {
        SCOPED_TRACE("count " + std::to_string(count));
        for (RePath path : PathsHere()) {
            SCOPED_TRACE("path " + std::to_string(int(path)));
            std::vector<int> results(count, 1), expected(count, 1);
            std::vector<int> diff(count, -1), expectedDiff(count, -1);
            for (const Scenario& s : kScenarios) {
                SCOPED_TRACE(s.name);
                ReferenceView v = s.view;
                ApplyView(v);
                int changes = -1, expectedChanges = -1;
                ReCheckBoundsOn(path, Set().bounds.data(), count, results.data(), s.threshold, diff.data(),
                                &changes);
                ReferenceCheckBounds(v, Set().bounds.data(), count, expected.data(), s.threshold,
                                     expectedDiff.data(), &expectedChanges);
                int mismatches = 0;
                for (int i = 0; i < count && mismatches < 5; ++i)
                    if (results[i] != expected[i]) {
                        ++mismatches;
                        ADD_FAILURE() << Describe(Set().bounds, i) << ": kernel says " << results[i]
                                      << ", reference " << expected[i];
                    }
                ASSERT_EQ(changes, expectedChanges);
                EXPECT_TRUE(std::equal(diff.begin(), diff.begin() + changes, expectedDiff.begin()));
            }
        }
    }
}

TEST(Equivalence, TheEdgesFallOnTheSidesTheRuleGives) {
    // The set really holds the edges it claims: equality keeps, one step smaller drops, NaN keeps in every
    // view, and a box mirrored behind the camera is judged like its original.
    ApplyView(kOrigin);
    const std::vector<Box> edges = {{3, 4, 0, 6, 8, 0}, {3, 4, 0, Down(10), 0, 0}, {0, 0, 10, NaN, 1, 1}};
    const CheckOutcome out = RunCheck(Flatten(edges), {1, 1, 1}, 1.0e9f);
    EXPECT_EQ(out.results, (std::vector<int>{1, 0, 1}));

    const ReferenceConstants pixels = ReferenceConstantsFor(kOrigin, 16.0f);
    int exactFound = 0, nanFound = 0;
    for (const Box& b : Set().boxes) {
        const float s2 = b.sx * b.sx + b.sy * b.sy + b.sz * b.sz;
        const float d2 = b.cx * b.cx + b.cy * b.cy + b.cz * b.cz;
        if (std::isfinite(s2) && s2 > 0 && s2 * pixels.sizeFactor == d2) {
            ++exactFound;
            EXPECT_EQ(Verdict(kOrigin, 16.0f, b), 1);
        }
        const bool hasNaN = std::isnan(b.cx) || std::isnan(b.cy) || std::isnan(b.cz) || std::isnan(b.sx) ||
                            std::isnan(b.sy) || std::isnan(b.sz);
        if (hasNaN) {
            ++nanFound;
            for (const Scenario& s : kScenarios)
                ASSERT_EQ(Verdict(s.view, s.threshold, b), 1) << s.name;
        }
        const Box mirrored{-b.cx, -b.cy, -b.cz, b.sx, b.sy, b.sz};
        for (const Scenario& s : kScenarios) {
            if (s.view.x != 0 || s.view.y != 0 || s.view.z != 0) continue;
            ASSERT_EQ(Verdict(s.view, s.threshold, mirrored), Verdict(s.view, s.threshold, b)) << s.name;
        }
    }
    EXPECT_GE(exactFound, 40) << "too few boxes exactly at the threshold";
    EXPECT_EQ(nanFound, 24);
}

} // namespace
} // namespace kestrin::replugin::testing
