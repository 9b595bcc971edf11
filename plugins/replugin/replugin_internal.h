/*
 * Internal to the plugin, for its tests: run CheckBounds on one chosen kernel
 * instead of the one picked for this machine. The library is built with hidden
 * visibility, so nothing here is exported; only the static build the tests
 * link can reach it.
 */
#ifndef KESTRIN_REPLUGIN_INTERNAL_H
#define KESTRIN_REPLUGIN_INTERNAL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum RePath {
    RE_PATH_SCALAR = 0, /* one box at a time */
    RE_PATH_BLOCK4 = 1, /* SSE2 or NEON, four boxes at a time */
    RE_PATH_AVX2 = 2    /* x86-64 with AVX2, eight boxes at a time */
} RePath;

/* The path CheckBounds uses on this machine. */
RePath ReSelectedPath(void);

/* Makes the next call choose the path again (reading KESTRIN_REPLUGIN_KERNEL anew). */
void ReForgetSelectedPath(void);

/* Nonzero if `path` is built in and this machine can run it. */
int RePathAvailable(RePath path);

/* CheckBounds on `path`; an unavailable path falls back to the selected one. */
void ReCheckBoundsOn(RePath path, const float* bounds, int count, int* results, float threshold,
                     int* resultsDiff, int* changeCount);

#ifdef __cplusplus
}
#endif

#endif
