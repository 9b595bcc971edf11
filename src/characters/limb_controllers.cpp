/*
 * Plants limbs by casting a ray down at each goal and moving the goal to what the ray meets. Both
 * controllers hand their settings and their own pair of goals to PlaceLimbs, which does all the
 * work inside OnAnimatorIK. An animator on the same object makes that call from its IK pass, so
 * nothing here runs while its ikPass is off.
 */
#include "characters/limb_controllers.h"

#include "platform/level.h"
#include "platform/physics.h"

namespace kestrin {

KESTRIN_DESCRIBE(FootController, "",
                 ({KESTRIN_FIELD(FootController, Anim), KESTRIN_FIELD(FootController, Layer),
                   KESTRIN_FIELD(FootController, Distances)}),
                 ({}))
KESTRIN_DESCRIBE(HandController, "",
                 ({KESTRIN_FIELD(HandController, Anim), KESTRIN_FIELD(HandController, Layer),
                   KESTRIN_FIELD(HandController, Distances)}),
                 ({}))

namespace {

void PlaceLimbs(const Component& self, Animator* anim, int layer, float distances, AvatarIKGoal first,
                AvatarIKGoal second) {
    if (!anim) return;
    for (AvatarIKGoal g : {first, second}) {
        // Full weight is set before the rays are cast, so it also holds for a limb whose ray
        // misses.
        anim->SetIKPositionWeight(g, 1);
        anim->SetIKRotationWeight(g, 1);
    }
    const Vector3 up(0, 1, 0);
    const Vector3 forward = self.transform().forward();
    for (AvatarIKGoal g : {first, second}) {
        // The ray starts one unit above the animated goal, so a surface a little above it is still found.
        Vector3 origin = anim->GetIKPosition(g) + up;
        RaycastHit hit;
        // The extra 1 makes up for the raised origin: with distances 0.1 the ray is 1.1 long and
        // ends 0.1 below the animated goal. On a miss this goal is left unset and the loop goes on
        // to the other limb.
        if (!Physics::Raycast(origin, -up, hit, distances + 1.0f, static_cast<std::uint32_t>(layer)))
            continue;
        // The offset runs along world up, not along the surface normal, even on a slope.
        anim->SetIKPosition(g, hit.point + up * distances);
        anim->SetIKRotation(g, LookRotation(forward, hit.normal));
    }
}

void WarnLimbs(LevelWarnings& w, const Ref<Animator>& anim, int layer, float distances) {
    if (!anim) w.Empty("Anim", "the limbs keep their animated pose");
    if (layer == 0)
        w.Warn("Layer", "no layers: the limb rays hit nothing and the limbs keep their animated pose");
    if (distances < 0) w.Warn("Distances", "below 0: limbs are held under the surface they are placed on");
}

} // namespace

void FootController::OnAnimatorIK(int) {
    PlaceLimbs(*this, Anim.get(), Layer, Distances, AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot);
}
void FootController::Validate(LevelWarnings& w) const { WarnLimbs(w, Anim, Layer, Distances); }

void HandController::OnAnimatorIK(int) {
    PlaceLimbs(*this, Anim.get(), Layer, Distances, AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand);
}
void HandController::Validate(LevelWarnings& w) const { WarnLimbs(w, Anim, Layer, Distances); }

} // namespace kestrin
