#pragma once
// The pursuing enemy: patrols tagged waypoints, hunts the nearest tagged object, attacks bodies that touch it
// and, when the body is the player's, takes over the player's camera until the game ends.
#include "characters/npc_footstep_system.h"
#include "characters/thir_character_ai.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/navigation.h"

#include <string>
#include <vector>

namespace kestrin {

class EnemyAi : public Component {
    KESTRIN_COMPONENT(EnemyAi)
  public:
    enum class BehaviourNPC { Stay = 0, Patrol = 1, Persecution = 2 };
    enum class FaceTarget { HoldOn = 0, FaceTarget = 1 };

    BehaviourNPC npcMode = BehaviourNPC::Stay;
    float minDistance = 5.0f;
    float attackDistance = 2.5f;
    std::vector<std::string> attackRandomList{"Attack_1", "Attack_2", "Attack_3", "Attack_4", "Attack_5"};
    std::string contraName = "Character";
    std::vector<Ref<GameObject>> contras;
    Ref<GameObject> finalTarget;
    std::string pathName = "NPC";
    std::vector<Ref<GameObject>> path;
    std::vector<float> velocitys{0.0f, 2.0f, 4.0f};
    Ref<NavAgent> agent;
    Ref<Animator> anim;
    Ref<NpcFootStepSystem> footSteps;
    Ref<GameObject> current;
    Ref<Transform> positionTransofmr;
    Ref<Transform> headTransform;
    FaceTarget align = FaceTarget::HoldOn;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

    void GetMisc();
    void Persecution();
    void Patrol();
    void NextPoint();
    void AnimWalk();
    void AnimRun();
    void AnimStay();
    void FaceTargetOrientation();
    void AttackEffect();
    void ReturnNormal();

  private:
    TaggedCopy contrasCopy_, pathCopy_;
    std::vector<std::uint32_t> near_; // kept, so that a steady frame allocates nothing
    void ApplyState(bool persecution, std::size_t speedIndex, bool running);
    void StartAttack(GameObject& body);
};
KESTRIN_ENUM(EnemyAi::BehaviourNPC, Stay, Patrol, Persecution)
KESTRIN_ENUM(EnemyAi::FaceTarget, HoldOn, FaceTarget)

// Plays a random attack sound of the enemy.
class EnemyAiAttack : public Component {
    KESTRIN_COMPONENT(EnemyAiAttack)
  public:
    Ref<AudioSource> source;
    std::vector<Asset<AudioClip>> clips;

    void PlaySound();
    void Validate(LevelWarnings& w) const override;
};

// Keeps the idle voice or the pursuit voice active, after the enemy's state.
class EnemyAiVoice : public Component {
    KESTRIN_COMPONENT(EnemyAiVoice)
  public:
    Ref<EnemyAi> enemyScript;
    std::vector<Ref<GameObject>> soundsFx;

    void Start() override;
    void Update() override;
    void IdleSound();
    void PersecutionSound();
    void Validate(LevelWarnings& w) const override;
};

// Marks a waypoint and the one after it; an editing aid with no effect in play.
class WaypointHelper : public Component {
    KESTRIN_COMPONENT(WaypointHelper)
  public:
    Color mainPathColor{1, 1, 1, 1};
    Ref<Transform> nextWaypoint;
};

} // namespace kestrin
