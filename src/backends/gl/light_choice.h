#pragma once
// Which of the frame's lights shade one batch: a pixel's light loop is the dearest part of the lit shader on
// a phone, so each batch loops only over the lights that can reach it.
#include "platform/render_backend.h"

#include <cstddef>

namespace kestrin::gl {

// The lights a batch may take: a cell of rooms is reached by up to about eight of the level's lamps, and
// with fewer a wall loses the lamp beside it; the shader loops only over those a batch took.
inline constexpr int kBatchLights = 8;

// Offers `id`, scored `s` (lower is better), to the n of at most `cap` kept in score[] and ids[]: taken while
// there is room, else in place of the worst kept one when better than it (a tie keeps the one already kept).
inline void KeepBest(float* score, int* ids, int& n, int cap, float s, int id) {
    int at = n;
    if (n == cap) {
        int worst = 0;
        for (int k = 1; k < n; ++k)
            if (score[k] > score[worst]) worst = k;
        if (score[worst] <= s) return;
        at = worst;
    } else {
        ++n;
    }
    score[at] = s;
    ids[at] = id;
}

// Fills out[0 .. kBatchLights) with the slots (indices into lights) that shade the sphere (centre, radius),
// in ascending slot order so the shader adds them up in the frame's order, and -1 after the last. Directional
// lights always shade it; point and spot lights only when their range reaches the sphere, since beyond it
// their light is exactly zero. When more reach than fit, the directional ones stay and then the nearest.
// Returns how many were chosen.
int ChooseLights(const LightItem* lights, std::size_t count, const Vector3& centre, float radius,
                 int out[kBatchLights]);

} // namespace kestrin::gl
