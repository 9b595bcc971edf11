#pragma once
// A scripted stand-in for the small-shadow plugin: records every call and answers as the test says, so the
// culling component's handling of each answer (including malformed ones) can be checked exactly.
#include "rendering/shadow_plugin.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kestrin::testing {

class FakeShadowPlugin {
  public:
    struct Check {
        int count = 0;
        float threshold = 0;
        std::vector<float> bounds;
        std::vector<int> resultsOnEntry;
        int changeCountOnEntry = 0;
    };
    // Writes the answer in place: results, resultsDiff and the change count, however the test likes.
    using Answer = std::function<void(int checkIndex, const float* bounds, int count, int* results, int* diff,
                                      int* changeCount)>;

    explicit FakeShadowPlugin(bool withCheckBounds = true, bool withSetFrustum = true) {
        plugin_.SetFrustum = withSetFrustum ? &SetFrustumThunk : nullptr;
        plugin_.CheckBounds = withCheckBounds ? &CheckBoundsThunk : nullptr;
        current_ = this;
        OverrideShadowPlugin(&plugin_);
    }
    ~FakeShadowPlugin() {
        OverrideShadowPlugin(nullptr);
        current_ = nullptr;
    }
    FakeShadowPlugin(const FakeShadowPlugin&) = delete;
    FakeShadowPlugin& operator=(const FakeShadowPlugin&) = delete;

    Answer answer;
    std::vector<std::string> calls; // "view", "check 3", ... in call order
    std::vector<std::array<float, 13>> views;
    std::vector<Check> checks;

    // Answers every check by a verdict per box, listing the changes exactly as the real plugin does.
    void AnswerBy(std::function<int(int checkIndex, int box)> verdict) {
        answer = [verdict](int c, const float*, int n, int* results, int* diff, int* count) {
            *count = 0;
            for (int i = 0; i < n; ++i) {
                const int v = verdict(c, i);
                if (v != results[i]) diff[(*count)++] = i;
                results[i] = v;
            }
        };
    }

  private:
    static void SetFrustumThunk(float a, float fov, float n, float f, float px, float py, float pz, float fx,
                                float fy, float fz, float ux, float uy, float uz) {
        current_->calls.push_back("view");
        current_->views.push_back({a, fov, n, f, px, py, pz, fx, fy, fz, ux, uy, uz});
    }
    static void CheckBoundsThunk(const float* bounds, int count, int* results, float threshold, int* diff,
                                 int* changeCount) {
        FakeShadowPlugin& self = *current_;
        self.calls.push_back("check " + std::to_string(count));
        Check c;
        c.count = count;
        c.threshold = threshold;
        c.changeCountOnEntry = *changeCount;
        if (count > 0) {
            c.bounds.assign(bounds, bounds + 6 * count);
            c.resultsOnEntry.assign(results, results + count);
        }
        const int index = static_cast<int>(self.checks.size());
        self.checks.push_back(std::move(c));
        if (self.answer) self.answer(index, bounds, count, results, diff, changeCount);
    }

    ShadowPlugin plugin_;
    static inline FakeShadowPlugin* current_ = nullptr;
};

} // namespace kestrin::testing
