#include "replugin.h"

#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "replugin_avx2.h"
#include "replugin_internal.h"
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
static ReView gView = {
    0, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0, INFINITY};

void SetFrustum(float aspect, float fovDegrees, float nearClip, float farClip, float posX, float posY,
                float posZ, float forwardX, float forwardY, float forwardZ, float upX, float upY, float upZ) {
    ReView v = {0,
                aspect,
                fovDegrees,
                nearClip,
                farClip,
                {posX, posY, posZ},
                {forwardX, forwardY, forwardZ},
                {upX, upY, upZ},
                0.0,
                INFINITY};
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

/* Each run judges boxes [i, count) and appends their changes to resultsDiff
 * from index `changes`, returning the new number of changes. */
static int ReRunScalar(const float* bounds, int i, int count, int* results, int* resultsDiff, int changes,
                       const ReCull* c) {
    for (; i < count; ++i) {
        const int verdict = ReScalarVerdict(bounds + 6 * (size_t)i, c);
        if (results[i] != verdict) resultsDiff[changes++] = i;
        results[i] = verdict;
    }
    return changes;
}

static int ReRunBlock4(const float* bounds, int i, int count, int* results, int* resultsDiff, int changes,
                       const ReCull* c) {
#if defined(REPLUGIN_BLOCK)
    /* Compared against count - BLOCK so that i never overflows near INT_MAX. */
    for (; i <= count - REPLUGIN_BLOCK; i += REPLUGIN_BLOCK) {
        const unsigned mask = ReCheckBlock(bounds + 6 * (size_t)i, results + i, c);
        /* Without a branch, since a block with a change is common: all four
         * slots are written and the count advances past the changed ones only.
         * At most i changes came before, so every store stays below
         * i + REPLUGIN_BLOCK, within count. */
        changes += ReAppendChanges(resultsDiff + changes, i, mask);
    }
#endif
    return ReRunScalar(bounds, i, count, results, resultsDiff, changes, c);
}

#if defined(REPLUGIN_HAVE_AVX2)
#define REPLUGIN_PREFETCH_BOXES 256
static REPLUGIN_TARGET_AVX2 int ReRunAvx2(const float* bounds, int i, int count, int* results,
                                          int* resultsDiff, int changes, const ReCull* c) {
    const ReCull8 k = ReBroadcastCull(c);
    /* As in ReRunBlock4: stores stay below i + 8, within count. */
    for (; i <= count - REPLUGIN_AVX2_BLOCK; i += REPLUGIN_AVX2_BLOCK) {
        /* A large list is read from memory: asking for the boxes a few blocks ahead keeps more loads in
         * flight than the hardware's own prefetch does (hints only: past the end they do nothing). */
        const char* ahead = (const char*)(bounds + 6 * ((size_t)i + REPLUGIN_PREFETCH_BOXES));
        _mm_prefetch(ahead, _MM_HINT_T0);
        _mm_prefetch(ahead + 64, _MM_HINT_T0);
        _mm_prefetch(ahead + 128, _MM_HINT_T0);
        const unsigned mask = ReCheckBlock8(bounds + 6 * (size_t)i, results + i, &k);
        changes += ReAppendChanges8(resultsDiff + changes, i, mask);
    }
    /* Up to seven boxes left: at most one four-box block, then one by one. */
    return ReRunBlock4(bounds, i, count, results, resultsDiff, changes, c);
}
#endif

static int ReAvailable(RePath path) {
    switch (path) {
    case RE_PATH_SCALAR:
        return 1;
    case RE_PATH_BLOCK4:
#if defined(REPLUGIN_BLOCK)
        return 1;
#else
        return 0;
#endif
    case RE_PATH_AVX2:
#if defined(REPLUGIN_HAVE_AVX2)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return 0;
#endif
    }
    return 0;
}

/* Decided on the first call, from the one frame thread. */
static int gPath = -1;

/* KESTRIN_REPLUGIN_KERNEL=scalar|sse2|neon|avx2 forces a kernel, so that each can be measured on one
 * machine; "sse2" and "neon" both name the four-box kernel, whichever the build has. A kernel this build
 * or machine cannot run, or any other value, leaves the choice to the machine. */
static int ReForcedPath(void) {
    const char* k = getenv("KESTRIN_REPLUGIN_KERNEL");
    if (!k) return -1;
    if (strcmp(k, "scalar") == 0) return RE_PATH_SCALAR;
    if (strcmp(k, "sse2") == 0 || strcmp(k, "neon") == 0)
        return ReAvailable(RE_PATH_BLOCK4) ? RE_PATH_BLOCK4 : -1;
    if (strcmp(k, "avx2") == 0) return ReAvailable(RE_PATH_AVX2) ? RE_PATH_AVX2 : -1;
    return -1;
}

RePath ReSelectedPath(void) {
    if (gPath < 0) {
        gPath = ReForcedPath();
        if (gPath < 0) {
            gPath = RE_PATH_SCALAR;
            if (ReAvailable(RE_PATH_BLOCK4)) gPath = RE_PATH_BLOCK4;
            if (ReAvailable(RE_PATH_AVX2)) gPath = RE_PATH_AVX2;
        }
    }
    return (RePath)gPath;
}

int RePathAvailable(RePath path) { return ReAvailable(path); }

void ReForgetSelectedPath(void) { gPath = -1; }

static void ReCheck(RePath path, const float* bounds, int count, int* results, float threshold,
                    int* resultsDiff, int* changeCount) {
    if (changeCount) *changeCount = 0;
    if (!bounds || !results || !resultsDiff || !changeCount || count <= 0) return;

    const ReCull c = CullFor(threshold);
    switch (path) {
#if defined(REPLUGIN_HAVE_AVX2)
    case RE_PATH_AVX2:
        *changeCount = ReRunAvx2(bounds, 0, count, results, resultsDiff, 0, &c);
        return;
#endif
    case RE_PATH_BLOCK4:
        *changeCount = ReRunBlock4(bounds, 0, count, results, resultsDiff, 0, &c);
        return;
    default:
        *changeCount = ReRunScalar(bounds, 0, count, results, resultsDiff, 0, &c);
        return;
    }
}

void ReCheckBoundsOn(RePath path, const float* bounds, int count, int* results, float threshold,
                     int* resultsDiff, int* changeCount) {
    ReCheck(ReAvailable(path) ? path : ReSelectedPath(), bounds, count, results, threshold, resultsDiff,
            changeCount);
}

void CheckBounds(const float* bounds, int count, int* results, float threshold, int* resultsDiff,
                 int* changeCount) {
    ReCheck(ReSelectedPath(), bounds, count, results, threshold, resultsDiff, changeCount);
}
