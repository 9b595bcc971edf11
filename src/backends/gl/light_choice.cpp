#include "backends/gl/light_choice.h"

#include <algorithm>
#include <utility>

namespace kestrin::gl {

int ChooseLights(const LightItem* lights, std::size_t count, const Vector3& centre, float radius,
                 int out[kBatchLights]) {
    // (distance, slot) of every light that reaches; directional ones count as nearer than any.
    float dist[kBatchLights];
    int slot[kBatchLights];
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const LightItem& L = lights[i];
        float d = -1;
        if (L.type != LightType::Directional) {
            d = glm::length(L.position - centre);
            // The shader's own floor on the range, and a hair of slack for its rounding at the edge.
            float range = std::max(L.range, 1e-3f);
            if (d > range * 1.001f + radius + 1e-3f) continue;
        }
        KeepBest(dist, slot, n, kBatchLights, d, static_cast<int>(i));
    }
    for (int a = 1; a < n; ++a) // a few at most: sorted in place
        for (int b = a; b > 0 && slot[b - 1] > slot[b]; --b)
            std::swap(slot[b - 1], slot[b]);
    for (int k = 0; k < kBatchLights; ++k)
        out[k] = k < n ? slot[k] : -1;
    return n;
}

} // namespace kestrin::gl
