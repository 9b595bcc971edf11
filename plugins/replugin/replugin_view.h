/*
 * Internal to the plugin: the per-call constants of the rule and the scalar
 * verdict. The SIMD blocks must perform exactly the same float operations in
 * the same order, so that every path gives the same verdict bit for bit.
 */
#ifndef KESTRIN_REPLUGIN_VIEW_H
#define KESTRIN_REPLUGIN_VIEW_H

#include <math.h>

typedef struct ReCull {
    float px, py, pz; /* camera position */
    float sizeFactor; /* max(1/4, (k / 2T)^2); +inf makes nothing small */
    float farSq;      /* far^2; +inf disables the far cut */
} ReCull;

/*
 * With s2 the squared diagonal (4 r^2) and d2 the squared distance:
 *   too small  <=>  d > r and r k / d < T  <=>  d2 > s2 * max(1/4, (k / 2T)^2)
 *   too far    <=>  d > far + r  <=>  l > 0 and l^2 > far^2 s2,  l = d2 - (r^2 + far^2)
 * and the far test is taken as l |l| > far^2 s2, one operation fewer.
 * Both are written as "drop when clearly so", so a NaN keeps the shadow.
 */
static inline int ReScalarVerdict(const float* b, const ReCull* c) {
    const float dx = b[0] - c->px;
    const float dy = b[1] - c->py;
    const float dz = b[2] - c->pz;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float s2 = b[3] * b[3] + b[4] * b[4] + b[5] * b[5];
    const int tooSmall = s2 * c->sizeFactor < d2;
    const float l = d2 - (s2 * 0.25f + c->farSq);
    const int tooFar = l * fabsf(l) > c->farSq * s2;
    return !(tooSmall | tooFar);
}

#endif
