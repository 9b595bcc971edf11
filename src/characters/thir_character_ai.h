#pragma once
// A civilian: stands or walks between path points, runs in fear while an enemy is near, dies when attacked.
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/navigation.h"

#include <string>
#include <vector>

namespace kestrin {

class NpcFootStepSystem;

// What a list field last copied from the tag index: the tag's entry and its version.
struct TaggedCopy {
    TagIndex::Key key;
    const void* entry = nullptr;
    std::uint64_t version = 0;
};

class ThirCharacterAI : public Component {
    KESTRIN_COMPONENT(ThirCharacterAI)
  public:
    enum class BehaviourNPC { Stay = 0, Patrol = 1, Persecution = 2 };

    BehaviourNPC npcMode = BehaviourNPC::Stay;
    bool IsAlive = true;
    Ref<Animator> Anim;
    Ref<NavAgent> Agent;
    float speedWalk = 1.5f;
    float SpeedRun = 2.3f;
    std::string TagPatrolTo = "PeoplePath";
    Ref<GameObject> Blood;
    std::vector<Ref<GameObject>> Points;
    Ref<GameObject> deadSound;
    Ref<GameObject> fearSound;
    std::vector<Ref<GameObject>> contras;
    Ref<GameObject> finalTarget;
    bool canPatrol = true;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

    void GetPaths();
    void GetMisc();
    void AnimatorBlendSecuence();
    void Analizer();
    void OnIdle();
    void OnWalk();
    void OnRun();
    void SetNewPoint();
    void Die();

    static constexpr float kFearRadius = 10.0f;

  private:
    TaggedCopy pointsCopy_, contrasCopy_;
    Ref<NpcFootStepSystem> footSteps_; // the footstep component on the object, looked up again once gone
    NpcFootStepSystem* FootSteps();

  public:
    static constexpr float kArrival = 0.5f;
};
KESTRIN_ENUM(ThirCharacterAI::BehaviourNPC, Stay, Patrol, Persecution)

// Replaces a list of references by the objects a tag search returned, reusing the list's storage.
void AssignObjects(std::vector<Ref<GameObject>>& list, const std::vector<GameObject*>& found);

// Makes a list field equal to the objects bearing a tag, as a search each frame would: the list is refilled
// only when the tag's list changed since the last copy (or the field was resized by other code).
void SyncTagged(std::vector<Ref<GameObject>>& list, TaggedCopy& copy, std::string_view tag);

} // namespace kestrin
