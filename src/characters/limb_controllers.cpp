/*
 * Places a pair of limb goals on nearby surfaces while the animator runs its inverse kinematics.
 * FootController and HandController supply only the pair; the casting and placing are shared, and
 * a goal whose ray misses is not moved.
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

void LimbController::OnAnimatorIK(int) {
    Animator* anim = Anim.get();
    if (!anim) return;
    for (AvatarIKGoal g : {first_, second_}) {
        anim->SetIKPositionWeight(g, 1);
        anim->SetIKRotationWeight(g, 1);
    }
    const Vector3 up(0, 1, 0);
    const Vector3 forward = transform().forward();
    for (AvatarIKGoal g : {first_, second_}) {
        // The ray starts one unit above the animated goal, so a surface a little above it is still found.
        Vector3 origin = anim->GetIKPosition(g) + up;
        RaycastHit hit;
        // With Distances at 0.1 the ray is 1.1 long and begins 1 above the goal, so it reaches 0.1
        // below it; a surface further down is not found and the loop goes on to the next limb.
        if (!Physics::Raycast(origin, -up, hit, Distances + 1.0f, static_cast<std::uint32_t>(Layer)))
            continue;
        anim->SetIKPosition(g, hit.point + up * Distances);
        anim->SetIKRotation(g, LookRotation(forward, hit.normal));
    }
}

void LimbController::Validate(LevelWarnings& w) const {
    if (!Anim) w.Empty("Anim", "the limbs keep their animated pose");
    if (Layer == 0)
        w.Warn("Layer", "no layers: the limb rays hit nothing and the limbs keep their animated pose");
    if (Distances < 0) w.Warn("Distances", "below 0: limbs are held under the surface they are placed on");
}

} // namespace kestrin
