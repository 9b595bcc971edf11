/*
 * Internal to the plugin: eight boxes at a time with AVX2, for x86-64 machines
 * that have it (chosen at run time, so the library still loads on any x86-64).
 * Same operations as ReScalarVerdict lane by lane, in the same order; no FMA,
 * which the target deliberately leaves out, so verdicts stay bit-identical.
 */
#ifndef KESTRIN_REPLUGIN_AVX2_H
#define KESTRIN_REPLUGIN_AVX2_H

#include "replugin_simd.h"
#include "replugin_view.h"

#if defined(__x86_64__) && defined(__GNUC__) && defined(REPLUGIN_BLOCK)
#define REPLUGIN_HAVE_AVX2 1
#define REPLUGIN_AVX2_BLOCK 8
#define REPLUGIN_TARGET_AVX2 __attribute__((target("avx2")))

#include <immintrin.h>

/* Floats p[0..3] of boxes 0-3 in the low 128-bit lane, the same four floats of
 * boxes 4-7 (24 floats on) in the high lane: the in-lane shuffles of the
 * four-box block then de-interleave both groups at once. */
static inline REPLUGIN_TARGET_AVX2 __m256 ReLoadLanes(const float* p) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 24), 1);
}

/* The per-call constants, broadcast once per call: read through a ReCull
 * pointer they would be reloaded after every store, since the vector stores
 * may alias anything. */
typedef struct ReCull8 {
    __m256 px, py, pz, sizeFactor, farSq;
} ReCull8;

static inline REPLUGIN_TARGET_AVX2 ReCull8 ReBroadcastCull(const ReCull* c) {
    ReCull8 k;
    k.px = _mm256_set1_ps(c->px);
    k.py = _mm256_set1_ps(c->py);
    k.pz = _mm256_set1_ps(c->pz);
    k.sizeFactor = _mm256_set1_ps(c->sizeFactor);
    k.farSq = _mm256_set1_ps(c->farSq);
    return k;
}

static inline REPLUGIN_TARGET_AVX2 unsigned ReCheckBlock8(const float* b, int* results, const ReCull8* c) {
    const __m256 v0 = ReLoadLanes(b);
    const __m256 v1 = ReLoadLanes(b + 4);
    const __m256 v2 = ReLoadLanes(b + 8);
    const __m256 v3 = ReLoadLanes(b + 12);
    const __m256 v4 = ReLoadLanes(b + 16);
    const __m256 v5 = ReLoadLanes(b + 20);
    const __m256 t0 = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 1, 0));
    const __m256 t1 = _mm256_shuffle_ps(v0, v2, _MM_SHUFFLE(1, 0, 3, 2));
    const __m256 t2 = _mm256_shuffle_ps(v1, v2, _MM_SHUFFLE(3, 2, 1, 0));
    const __m256 u0 = _mm256_shuffle_ps(v3, v4, _MM_SHUFFLE(3, 2, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(v3, v5, _MM_SHUFFLE(1, 0, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(v4, v5, _MM_SHUFFLE(3, 2, 1, 0));
    const __m256 cx = _mm256_shuffle_ps(t0, u0, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 cy = _mm256_shuffle_ps(t0, u0, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 cz = _mm256_shuffle_ps(t1, u1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 sx = _mm256_shuffle_ps(t1, u1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 sy = _mm256_shuffle_ps(t2, u2, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 sz = _mm256_shuffle_ps(t2, u2, _MM_SHUFFLE(3, 1, 3, 1));

    const __m256 dx = _mm256_sub_ps(cx, c->px);
    const __m256 dy = _mm256_sub_ps(cy, c->py);
    const __m256 dz = _mm256_sub_ps(cz, c->pz);
    const __m256 d2 =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    const __m256 s2 =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sx, sx), _mm256_mul_ps(sy, sy)), _mm256_mul_ps(sz, sz));
    const __m256 tooSmall = _mm256_cmp_ps(_mm256_mul_ps(s2, c->sizeFactor), d2, _CMP_LT_OQ);
    const __m256 farSq = c->farSq;
    const __m256 l = _mm256_sub_ps(d2, _mm256_add_ps(_mm256_mul_ps(s2, _mm256_set1_ps(0.25f)), farSq));
    const __m256 absL = _mm256_and_ps(l, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    const __m256 tooFar = _mm256_cmp_ps(_mm256_mul_ps(l, absL), _mm256_mul_ps(farSq, s2), _CMP_GT_OQ);
    const __m256i drop = _mm256_castps_si256(_mm256_or_ps(tooSmall, tooFar));
    const __m256i verdict = _mm256_andnot_si256(drop, _mm256_set1_epi32(1));

    const __m256i old = _mm256_loadu_si256((const __m256i*)results);
    const int same = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(old, verdict)));
    _mm256_storeu_si256((__m256i*)results, verdict);
    return (unsigned)~same & 0xFFu;
}

/* For each 8-bit change mask, the changed lanes in ascending order as bytes
 * of a 64-bit word (lane b sits in byte popcount(mask below bit b)), and the
 * number of changed lanes; built by the preprocessor so it is plain data. */
#define RE_POP8(m)                                                                                           \
    (((m)&1) + ((m) >> 1 & 1) + ((m) >> 2 & 1) + ((m) >> 3 & 1) + ((m) >> 4 & 1) + ((m) >> 5 & 1) +          \
     ((m) >> 6 & 1) + ((m) >> 7 & 1))
#define RE_LANE(m, b)                                                                                        \
    ((unsigned long long)((m) >> (b)&1) * ((unsigned long long)(b) << (8 * RE_POP8((m) & ((1 << (b)) - 1)))))
#define RE_LANES(m)                                                                                          \
    (RE_LANE(m, 0) | RE_LANE(m, 1) | RE_LANE(m, 2) | RE_LANE(m, 3) | RE_LANE(m, 4) | RE_LANE(m, 5) |         \
     RE_LANE(m, 6) | RE_LANE(m, 7))
#define RE_X4(F, m) F(m), F((m) + 1), F((m) + 2), F((m) + 3)
#define RE_X16(F, m) RE_X4(F, m), RE_X4(F, (m) + 4), RE_X4(F, (m) + 8), RE_X4(F, (m) + 12)
#define RE_X64(F, m) RE_X16(F, m), RE_X16(F, (m) + 16), RE_X16(F, (m) + 32), RE_X16(F, (m) + 48)
#define RE_X256(F) RE_X64(F, 0), RE_X64(F, 64), RE_X64(F, 128), RE_X64(F, 192)

static const unsigned long long kChangedLanes8[256] = {RE_X256(RE_LANES)};
static const unsigned char kChangedCount8[256] = {RE_X256(RE_POP8)};

/* One store of all eight slots of `out`; the caller advances past the changed
 * ones. Two overlapping four-lane stores instead measured about half as fast. */
static inline REPLUGIN_TARGET_AVX2 int ReAppendChanges8(int* out, int first, unsigned mask) {
    const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)&kChangedLanes8[mask]));
    _mm256_storeu_si256((__m256i*)out, _mm256_add_epi32(_mm256_set1_epi32(first), lanes));
    return kChangedCount8[mask];
}

#endif

#endif
