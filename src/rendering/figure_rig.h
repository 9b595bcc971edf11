#pragma once
// An articulated figure of primitive limbs hung from joint pivots, posed each frame from its character's
// animator: a walk cycle that widens into a run with the speed parameter, an arm swing while an attack
// parameter is on, a fall when it dies, and hands and feet pulled to the animator's inverse-kinematics goals.
#include "platform/animation.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace kestrin {

class FigureRig : public Component {
    KESTRIN_COMPONENT(FigureRig)
  public:
    Ref<Animator> Anim;
    std::string speedParameter = "Speed";
    float speedScale = 1;     // parameter value to metres per second
    std::string runParameter; // a Bool that forces the run cycle while moving; empty for none
    float runSpeed = 3.5f;    // the speed at which the cycle is a full run
    float strideLength = 1.3f;
    std::vector<std::string> attackParameters; // any of them on starts a swing
    float attackTime = 0.7f;
    std::string deathParameter;   // a Bool; empty for none
    Ref<GameObject> deathShownBy; // the figure also falls once this object shows (a civilian's blood)
    float deathTime = 0.8f;

    // Joint pivots: each limb segment hangs along the pivot's -Y.
    Ref<Transform> pelvis, spine, head;
    Ref<Transform> leftShoulder, leftElbow, rightShoulder, rightElbow;
    Ref<Transform> leftHip, leftKnee, rightHip, rightKnee;
    float forearmLength = 0.28f, shinLength = 0.44f;

    // State, in the dump.
    float phase = 0;   // radians through the gait cycle
    float speed = 0;   // metres per second read this frame
    float attack = -1; // progress of the current swing in [0, 1], -1 when none
    bool dead = false;
    float deathBlend = 0; // 0 standing, 1 lying

    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

    // The end of a limb in world space: the hand at the end of the forearm, the foot at the end of the shin.
    Vector3 EndOf(AvatarIKGoal g) const;

  private:
    struct Limb {
        Transform* upper;
        Transform* lower;
        float lowerLength;
        bool isLeg;
    };
    Limb LimbOf(AvatarIKGoal g) const;
    void Pose(float dt);
    void Reach(const Limb& l, const Vector3& target);
    float Read(const std::string& name) const;
    Vector3 pelvisRest_{0};
    bool rested_ = false;
};

} // namespace kestrin
