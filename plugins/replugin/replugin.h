/*
 * Small-shadow plugin: decides, box by box, whether a shadow caster still
 * looks big enough from the camera to be worth its shadow.
 *
 * The rule
 * --------
 * Each box is six floats: centre x, y, z, then full size x, y, z (world
 * units). Its bounding sphere has the box's centre and radius
 *     r = |size| / 2 = sqrt(sx^2 + sy^2 + sz^2) / 2.
 * With d the distance from the camera position to the centre, the sphere's
 * apparent diameter, in pixels of a screen REPLUGIN_REFERENCE_HEIGHT (1080)
 * pixels high, is taken in its small-angle form
 *     P = (2r / d) * (H / (2 tan(fov / 2))) = r * k / d,   k = H / tan(fov / 2),
 * where fov is the vertical field of view. The screen's real height is not
 * known here (only its aspect ratio is), so the threshold is always measured
 * against that fixed 1080-pixel reference: a threshold of 16 means "16 pixels
 * of a 1080p screen", whatever the device.
 *
 * A box keeps its shadow (verdict 1) unless one of these holds, in which case
 * it loses it (verdict 0):
 *   - too small: the camera is outside the sphere (d > r) and P < threshold;
 *   - too far: d > far + r, i.e. the whole sphere lies beyond the far clip
 *     distance.
 * Hence a camera inside a sphere always keeps that box's shadow (if within
 * the far clip), and a threshold of 0 or less (or NaN) keeps every box
 * within the far clip.
 *
 * The verdict depends on the camera position only, not on where it looks:
 * a box behind the camera is judged by the same apparent size as if the camera
 * turned to face it. Casters outside the view still throw shadows into it, and
 * this way turning on the spot never flips a verdict. The aspect ratio, near
 * clip and the forward and up directions are accepted and kept but do not
 * enter the rule.
 *
 * Everything is compared in squared form (r^2 k^2 < T^2 d^2, and for the far
 * cut (d^2 - r^2 - far^2)^2 > 4 far^2 r^2 with d^2 - r^2 - far^2 > 0), so no
 * square root or trigonometry is spent per box.
 *
 * A box holding a NaN keeps its shadow. Until SetFrustum has been given a
 * usable view (finite position, field of view strictly between 0 and 180
 * degrees, far clip above 0; an infinite far clip means no far cut), every
 * box keeps its shadow.
 *
 * Calls come from one frame thread; the view lives in static storage between
 * calls, and no array address is kept after a call returns.
 */
#ifndef KESTRIN_REPLUGIN_H
#define KESTRIN_REPLUGIN_H

#if defined(_WIN32)
#define REPLUGIN_API __declspec(dllexport)
#else
#define REPLUGIN_API __attribute__((visibility("default")))
#endif

/* Screen height, in pixels, against which the threshold is measured. */
#define REPLUGIN_REFERENCE_HEIGHT 1080.0

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Stores the view for the following CheckBounds calls. Arguments in order:
 * aspect ratio (width / height), vertical field of view in degrees, near and
 * far clip distances, camera position xyz, forward direction xyz, up
 * direction xyz.
 */
REPLUGIN_API void SetFrustum(float aspect, float fovDegrees, float nearClip, float farClip, float posX,
                             float posY, float posZ, float forwardX, float forwardY, float forwardZ,
                             float upX, float upY, float upZ);

/*
 * Writes the verdict of each of the count boxes of `bounds` (6 floats each)
 * into `results` (1 keeps the shadow, 0 drops it), and lists in `resultsDiff`,
 * ascending, the indices whose value in `results` differs from the value it
 * held on entry; `*changeCount` receives their number (the value found there on
 * entry is ignored). `threshold` is in pixels of the reference height (see
 * above). Nothing past count entries of `results` or `resultsDiff` is written.
 * A count of 0 or less, or a null array, changes nothing and reports 0 changes.
 */
REPLUGIN_API void CheckBounds(const float* bounds, int count, int* results, float threshold, int* resultsDiff,
                              int* changeCount);

#ifdef __cplusplus
}
#endif

#endif
