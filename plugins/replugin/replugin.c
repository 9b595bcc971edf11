#include "replugin.h"

#include <float.h>
#include <math.h>
#include <stddef.h>

#include "replugin_simd.h"
#include "replugin_view.h"

typedef struct ReView {
    int usable;
    float aspect, fovDegrees, nearClip, farClip;
    float position[3], forward[3], up[3];
    /* Derived once per frame so that CheckBounds spends nothing on them. */
    double pixelScale; /* k = H / tan(fov / 2) */
    float farSq;
} ReView;

/* Until a usable view arrives, nothing is small and nothing is far. */
static ReView gView = {0, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                       0.0, INFINITY};

void SetFrustum(float aspect, float fovDegrees, float nearClip, float farClip, float posX, float posY, float posZ,
                float forwardX, float forwardY, float forwardZ, float upX, float upY, float upZ) {
    ReView v = {0, aspect, fovDegrees, nearClip, farClip, {posX, posY, posZ}, {forwardX, forwardY, forwardZ},
                {upX, upY, upZ}, 0.0, INFINITY};
    v.usable = fovDegrees > 0.0f && fovDegrees < 180.0f && farClip > 0.0f && isfinite(posX) &&
               isfinite(posY) && isfinite(posZ);
    if (v.usable) {
        v.pixelScale = REPLUGIN_REFERENCE_HEIGHT / tan((double)fovDegrees * (3.14159265358979323846 / 360.0));
        const double farSq = (double)farClip * farClip;
        /* Beyond float range means no far cut at all. */
        v.farSq = farSq > FLT_MAX ? INFINITY : (float)farSq;
    }
    gView = v;
}

static ReCull CullFor(float threshold) {
    ReCull c;
    c.px = gView.position[0];
    c.py = gView.position[1];
    c.pz = gView.position[2];
    c.farSq = gView.farSq;
    if (gView.usable && threshold > 0.0f) {
        const double half = gView.pixelScale / (2.0 * (double)threshold);
        /* The 1/4 floor is the "camera inside the sphere" case. Clamping an
         * overflow to FLT_MAX rather than infinity keeps a zero-size box small. */
        const double factor = fmax(0.25, half * half);
        c.sizeFactor = factor > FLT_MAX ? FLT_MAX : (float)factor;
    } else {
        /* A threshold of 0 or less, or NaN, asks for nothing to count as small. */
        c.sizeFactor = INFINITY;
    }
    return c;
}

void CheckBounds(const float* bounds, int count, int* results, float threshold, int* resultsDiff,
                 int* changeCount) {
    if (changeCount) *changeCount = 0;
    if (!bounds || !results || !resultsDiff || !changeCount || count <= 0) return;

    const ReCull c = CullFor(threshold);
    int changes = 0;
    int i = 0;
#if defined(REPLUGIN_BLOCK)
    /* Compared against count - BLOCK so that i never overflows near INT_MAX. */
    for (; i <= count - REPLUGIN_BLOCK; i += REPLUGIN_BLOCK) {
        const unsigned mask = ReCheckBlock(bounds + 6 * (size_t)i, results + i, &c);
        /* Without a branch, since a block with a change is common: all four
         * slots are written and the count advances past the changed ones only.
         * At most i changes came before, so every store stays below
         * i + REPLUGIN_BLOCK, within count. */
        changes += ReAppendChanges(resultsDiff + changes, i, mask);
    }
#endif
    for (; i < count; ++i) {
        const int verdict = ReScalarVerdict(bounds + 6 * (size_t)i, &c);
        if (results[i] != verdict) resultsDiff[changes++] = i;
        results[i] = verdict;
    }
    *changeCount = changes;
}
