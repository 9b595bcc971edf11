// The dynamic render scale against a model of a frame's cost (a fixed part plus a part that grows with the
// scale's pixels): it settles within the budget near the best scale it could hold, stays there under jitter,
// climbs back when the load drops, moves in small steps and never leaves 0.5 to 1.
#include "platform/render_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrin::testing {
namespace {

struct Model {
    double fixedMs, pixelMs; // the frame's cost: fixedMs + pixelMs * scale^2
    double At(float s) const { return fixedMs + pixelMs * static_cast<double>(s) * s; }
    // The largest scale on the controller's grid whose frames fit the budget; the least where none does.
    float Best(double budgetMs) const {
        for (int steps = 80; steps >= 40; --steps)
            if (At(static_cast<float>(steps) / 80.0f) <= budgetMs) return static_cast<float>(steps) / 80.0f;
        return kMinRenderScale;
    }
};

// A repeatable jitter of up to +-amount around 1.
struct Jitter {
    std::uint32_t state = 12345;
    double amount = 0;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return 1 + amount * ((static_cast<double>(state >> 8) / (1 << 24)) * 2 - 1);
    }
};

struct Frames {
    int changes = 0;       // over the frames counted
    float largestStep = 0; // the largest single change
    bool inRange = true;
};

Frames Feed(RenderScaleController& c, const Model& m, double budgetMs, int frames, Jitter& jitter) {
    Frames r;
    for (int i = 0; i < frames; ++i) {
        const float before = c.scale();
        const float after = c.Feed(m.At(before) * jitter.Next(), budgetMs);
        if (after != before) ++r.changes;
        r.largestStep = std::max(r.largestStep, std::abs(after - before));
        r.inRange = r.inRange && after >= kMinRenderScale && after <= kMaxRenderScale;
    }
    return r;
}

TEST(RenderScale, SettlesWithinTheBudgetNearTheBestScaleAndHoldsIt) {
    struct Case {
        const char* what;
        Model model;
        double budgetMs;
        float start;
    } cases[] = {
        {"pixels cost all, from the top", {0, 30}, 16.7, 1.0f},
        {"pixels cost all, from the bottom", {0, 30}, 16.7, 0.5f},
        {"half of it fixed", {6, 16}, 16.7, 1.0f},
        {"at 30 frames a second", {4, 45}, 33.3, 0.75f},
        {"light enough for the whole picture", {2, 9}, 16.7, 0.5f},
        {"too heavy even at the least", {20, 40}, 16.7, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (double jitterAmount : {0.0, 0.03}) {
            SCOPED_TRACE(jitterAmount);
            RenderScaleController control(c.start);
            Jitter jitter{12345, jitterAmount};
            Frames settling = Feed(control, c.model, c.budgetMs, 1500, jitter);
            const float best = c.model.Best(c.budgetMs);
            const float s = control.scale();
            if (c.model.At(best) <= c.budgetMs) {
                EXPECT_LE(c.model.At(s), c.budgetMs) << "at " << s;
            }
            EXPECT_LE(s, best) << "best " << best;
            EXPECT_GE(s, best * 0.95f) << "best " << best;
            EXPECT_TRUE(settling.inRange);
            EXPECT_LE(settling.largestStep, RenderScaleController::kMaxStep + 1e-6f);
            // Settled: no back and forth between two scales.
            Frames held = Feed(control, c.model, c.budgetMs, 1500, jitter);
            EXPECT_LE(held.changes, jitterAmount > 0 ? 2 : 0) << "at " << s;
        }
    }
}

TEST(RenderScale, ClimbsBackWhenTheLoadDropsAndFallsWhenItRises) {
    RenderScaleController control(1.0f);
    Jitter none;
    const Model heavy{2, 60}, light{2, 8};
    Frames down = Feed(control, heavy, 16.7, 400, none);
    EXPECT_EQ(control.scale(), kMinRenderScale) << "60 ms of pixels do not fit at any scale";
    EXPECT_GE(down.changes, 10) << "down in small steps";
    Frames up = Feed(control, light, 16.7, 600, none);
    EXPECT_EQ(control.scale(), kMaxRenderScale);
    EXPECT_GE(up.changes, 10) << "up in small steps";
    EXPECT_LE(up.largestStep, RenderScaleController::kMaxStep + 1e-6f);
    // A load that rises again brings it down within a second or so of frames.
    Feed(control, Model{2, 25}, 16.7, 60, none);
    EXPECT_LT(control.scale(), 0.9f);
}

TEST(RenderScale, TimesThatAreNotTimesAndScalesOutOfRangeMoveNothing) {
    RenderScaleController control(0.2f);
    EXPECT_EQ(control.scale(), kMinRenderScale);
    control.Reset(3);
    EXPECT_EQ(control.scale(), kMaxRenderScale);
    control.Reset(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(control.scale(), kMaxRenderScale);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 100; ++i)
        for (auto [ms, budget] : {std::pair{nan, 16.7},
                                  {0.0, 16.7},
                                  {-5.0, 16.7},
                                  {inf, 16.7},
                                  {100.0, 0.0},
                                  {100.0, nan},
                                  {100.0, -1.0}})
            EXPECT_EQ(control.Feed(ms, budget), kMaxRenderScale) << ms << " of " << budget;
    // A single hitch among steady frames that fit is not followed.
    for (int i = 0; i < 100; ++i)
        control.Feed(i == 50 ? 500.0 : 10.0, 16.7);
    EXPECT_EQ(control.scale(), kMaxRenderScale);
}

} // namespace
} // namespace kestrin::testing
