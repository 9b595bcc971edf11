/*
 * Internal to the plugin: four boxes at a time. Each block de-interleaves the
 * six-float boxes straight from the caller's array in registers, applies the
 * same operations as ReScalarVerdict lane by lane, stores the four verdicts
 * and returns a 4-bit mask of the lanes whose value in `results` changed.
 * ReAppendChanges then writes the changed indices without branching.
 */
#ifndef KESTRIN_REPLUGIN_SIMD_H
#define KESTRIN_REPLUGIN_SIMD_H

#include "replugin_view.h"

#if defined(__SSE2__) || defined(__ARM_NEON)
#define REPLUGIN_BLOCK 4

/* For each 4-bit change mask, the changed lanes in ascending order, padded. */
static const int kChangedLanes[16][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                         {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                         {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                         {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
static const int kChangedCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

#if defined(__SSE2__)
#include <emmintrin.h>

static inline unsigned ReCheckBlock(const float* b, int* results, const ReCull* c) {
    /* Boxes a, b, c, d: six vectors hold a0..a5 b0..b5 c0..c5 d0..d5. */
    const __m128 v0 = _mm_loadu_ps(b);
    const __m128 v1 = _mm_loadu_ps(b + 4);
    const __m128 v2 = _mm_loadu_ps(b + 8);
    const __m128 v3 = _mm_loadu_ps(b + 12);
    const __m128 v4 = _mm_loadu_ps(b + 16);
    const __m128 v5 = _mm_loadu_ps(b + 20);
    /* Pair up the components of two boxes: [a0 a1 b0 b1], [a2 a3 b2 b3], [a4 a5 b4 b5]. */
    const __m128 t0 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 t1 = _mm_shuffle_ps(v0, v2, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 t2 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 u0 = _mm_shuffle_ps(v3, v4, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 u1 = _mm_shuffle_ps(v3, v5, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 u2 = _mm_shuffle_ps(v4, v5, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 cx = _mm_shuffle_ps(t0, u0, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 cy = _mm_shuffle_ps(t0, u0, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 cz = _mm_shuffle_ps(t1, u1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 sx = _mm_shuffle_ps(t1, u1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 sy = _mm_shuffle_ps(t2, u2, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 sz = _mm_shuffle_ps(t2, u2, _MM_SHUFFLE(3, 1, 3, 1));

    const __m128 dx = _mm_sub_ps(cx, _mm_set1_ps(c->px));
    const __m128 dy = _mm_sub_ps(cy, _mm_set1_ps(c->py));
    const __m128 dz = _mm_sub_ps(cz, _mm_set1_ps(c->pz));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 s2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), _mm_mul_ps(sz, sz));
    const __m128 tooSmall = _mm_cmplt_ps(_mm_mul_ps(s2, _mm_set1_ps(c->sizeFactor)), d2);
    const __m128 farSq = _mm_set1_ps(c->farSq);
    const __m128 l = _mm_sub_ps(d2, _mm_add_ps(_mm_mul_ps(s2, _mm_set1_ps(0.25f)), farSq));
    const __m128 absL = _mm_and_ps(l, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 tooFar = _mm_cmpgt_ps(_mm_mul_ps(l, absL), _mm_mul_ps(farSq, s2));
    const __m128i drop = _mm_castps_si128(_mm_or_ps(tooSmall, tooFar));
    const __m128i verdict = _mm_andnot_si128(drop, _mm_set1_epi32(1));

    const __m128i old = _mm_loadu_si128((const __m128i*)results);
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(old, verdict)));
    _mm_storeu_si128((__m128i*)results, verdict);
    return (unsigned)~same & 0xFu;
}

/* Writes all four slots of `out`; the caller advances past the changed ones. */
static inline int ReAppendChanges(int* out, int first, unsigned mask) {
    const __m128i lanes = _mm_loadu_si128((const __m128i*)kChangedLanes[mask]);
    _mm_storeu_si128((__m128i*)out, _mm_add_epi32(_mm_set1_epi32(first), lanes));
    return kChangedCount[mask];
}

#elif defined(__ARM_NEON)
#include <arm_neon.h>
#include <stdint.h>

static inline unsigned ReCheckBlock(const float* b, int* results, const ReCull* c) {
    /* A box is two xyz triples: vld3 splits x, y, z of centre and size alike,
     * then unzipping the even and odd lanes separates centres from sizes. */
    const float32x4x3_t lo = vld3q_f32(b);
    const float32x4x3_t hi = vld3q_f32(b + 12);
    const float32x4x2_t x = vuzpq_f32(lo.val[0], hi.val[0]);
    const float32x4x2_t y = vuzpq_f32(lo.val[1], hi.val[1]);
    const float32x4x2_t z = vuzpq_f32(lo.val[2], hi.val[2]);

    /* Plain multiplies and adds, never the fused forms, to match the scalar path. */
    const float32x4_t dx = vsubq_f32(x.val[0], vdupq_n_f32(c->px));
    const float32x4_t dy = vsubq_f32(y.val[0], vdupq_n_f32(c->py));
    const float32x4_t dz = vsubq_f32(z.val[0], vdupq_n_f32(c->pz));
    const float32x4_t d2 = vaddq_f32(vaddq_f32(vmulq_f32(dx, dx), vmulq_f32(dy, dy)), vmulq_f32(dz, dz));
    const float32x4_t s2 = vaddq_f32(vaddq_f32(vmulq_f32(x.val[1], x.val[1]), vmulq_f32(y.val[1], y.val[1])),
                                     vmulq_f32(z.val[1], z.val[1]));
    const uint32x4_t tooSmall = vcltq_f32(vmulq_f32(s2, vdupq_n_f32(c->sizeFactor)), d2);
    const float32x4_t farSq = vdupq_n_f32(c->farSq);
    const float32x4_t l = vsubq_f32(d2, vaddq_f32(vmulq_f32(s2, vdupq_n_f32(0.25f)), farSq));
    const uint32x4_t tooFar = vcgtq_f32(vmulq_f32(l, vabsq_f32(l)), vmulq_f32(farSq, s2));
    const uint32x4_t drop = vorrq_u32(tooSmall, tooFar);
    const int32x4_t verdict = vreinterpretq_s32_u32(vbicq_u32(vdupq_n_u32(1), drop));

    static const uint32_t laneBits[4] = {1, 2, 4, 8};
    const int32x4_t old = vld1q_s32(results);
    const uint32x4_t changed = vandq_u32(vmvnq_u32(vceqq_s32(old, verdict)), vld1q_u32(laneBits));
    vst1q_s32(results, verdict);
#if defined(__aarch64__)
    return vaddvq_u32(changed);
#else
    uint32x2_t sum = vadd_u32(vget_low_u32(changed), vget_high_u32(changed));
    sum = vpadd_u32(sum, sum);
    return vget_lane_u32(sum, 0);
#endif
}

/* Writes all four slots of `out`; the caller advances past the changed ones. */
static inline int ReAppendChanges(int* out, int first, unsigned mask) {
    vst1q_s32(out, vaddq_s32(vdupq_n_s32(first), vld1q_s32(kChangedLanes[mask])));
    return kChangedCount[mask];
}

#endif

#endif
