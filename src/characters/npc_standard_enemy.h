/*
 * Declares the enemy's settings and the steps of its behaviour. The settings are grouped in three
 * records, for senses and sounds, for pursuit and for patrol, and the methods read them afresh on
 * each call, so a change at run time takes effect at the next use.
 */
#pragma once
// The standard enemy: an eye turned toward the player casts a sight ray; what the ray meets decides between
// pursuit, attack and idling, and timed waits bring it back to patrolling.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/navigation.h"

#include <string>
#include <vector>

namespace kestrin {

class NpcStandardEnemy : public Component {
    KESTRIN_COMPONENT(NpcStandardEnemy)
  public:
    enum class States { Idle = 0, Patrol = 1, Attack = 2, IsAttacking = 3 };

    struct Resources {
        KESTRIN_RECORD(Resources)
        Ref<Animator> Anim;
        // Float parameter that receives the agent's speed each frame.
        std::string PatrolValue = "Walk";
        std::string AttackActionCondition = "Attacking";
        Ref<NavAgent> Agent;
        Ref<Transform> Eye;
        // Length of the sight ray, and so the farthest the enemy can notice anything.
        float VisualDistance = 15.0f;
        // Between this distance and VisualDistance the target is pursued but not attacked.
        float DistanceToAttack = 0.5f;
        // This object and AudioAttack sound by being made active, while AudioHit is played once
        // per attack.
        Ref<GameObject> AudioPatrol;
        Ref<GameObject> AudioAttack;
        Ref<AudioSource> AudioHit;
    };
    struct MachineTarget {
        KESTRIN_RECORD(MachineTarget)
        Ref<Transform> ComunTarget;
        std::string TagsToTarget = "Player";
        float SpeedToTarget = 2.0f;
        // Seconds that OnWait lets pass before patrol resumes.
        float TimeSearching = 5.0f;
    };
    // TargetPatrol is filled from TagToPatrol at run time.
    struct MachinePatrol {
        KESTRIN_RECORD(MachinePatrol)
        std::vector<Ref<GameObject>> TargetPatrol;
        std::string TagToPatrol;
        std::string PatrolWalkID;
        float SpeedTo = 1.8f;
    };

    States Estados = States::Idle;
    Resources m_Resources;
    MachineTarget m_MachineTarget;
    MachinePatrol m_MachinePatrol;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

    void OnIdle();
    void GetPatrolWaypoints();
    void Eye();
    void OnAttack();
    void Attacking();
    Sequence OnWait();
    void OnPatrol();
    void GoTo();

    static constexpr float kArrival = 0.5f;
};
KESTRIN_ENUM(NpcStandardEnemy::States, Idle, Patrol, Attack, IsAttacking)

} // namespace kestrin
