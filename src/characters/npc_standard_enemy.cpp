/*
 * Runs the enemy's patrol, pursuit and attack from one sight ray cast each frame. Update shows the
 * agent's speed to the animator, refreshes the waypoints and calls Eye, which picks OnAttack,
 * Attacking or OnIdle by what the ray met. OnIdle and Eye both start OnWait, and its end leads to
 * OnPatrol, which picks a new waypoint through GoTo once the agent has arrived. The methods act on
 * each other mainly through the agent's speed and destination, so the last one to write them
 * decides how the enemy moves.
 */
#include "characters/npc_standard_enemy.h"

#include "characters/thir_character_ai.h"
#include "platform/level.h"
#include "platform/physics.h"

namespace kestrin {

using Std = NpcStandardEnemy;

KESTRIN_DESCRIBE_RECORD(
    Std::Resources,
    ({KESTRIN_FIELD(Std::Resources, Anim), KESTRIN_FIELD(Std::Resources, PatrolValue),
      KESTRIN_FIELD(Std::Resources, AttackActionCondition), KESTRIN_FIELD(Std::Resources, Agent),
      KESTRIN_FIELD(Std::Resources, Eye), KESTRIN_FIELD(Std::Resources, VisualDistance),
      KESTRIN_FIELD(Std::Resources, DistanceToAttack), KESTRIN_FIELD(Std::Resources, AudioPatrol),
      KESTRIN_FIELD(Std::Resources, AudioAttack), KESTRIN_FIELD(Std::Resources, AudioHit)}))
KESTRIN_DESCRIBE_RECORD(Std::MachineTarget, ({KESTRIN_FIELD(Std::MachineTarget, ComunTarget),
                                              KESTRIN_FIELD(Std::MachineTarget, TagsToTarget),
                                              KESTRIN_FIELD(Std::MachineTarget, SpeedToTarget),
                                              KESTRIN_FIELD(Std::MachineTarget, TimeSearching)}))
KESTRIN_DESCRIBE_RECORD(Std::MachinePatrol, ({KESTRIN_FIELD(Std::MachinePatrol, TargetPatrol),
                                              KESTRIN_FIELD(Std::MachinePatrol, TagToPatrol),
                                              KESTRIN_FIELD(Std::MachinePatrol, PatrolWalkID),
                                              KESTRIN_FIELD(Std::MachinePatrol, SpeedTo)}))
KESTRIN_DESCRIBE(NpcStandardEnemy, "",
                 ({KESTRIN_FIELD(NpcStandardEnemy, Estados), KESTRIN_FIELD(NpcStandardEnemy, m_Resources),
                   KESTRIN_FIELD(NpcStandardEnemy, m_MachineTarget),
                   KESTRIN_FIELD(NpcStandardEnemy, m_MachinePatrol)}),
                 ({KESTRIN_OP(NpcStandardEnemy, OnIdle), KESTRIN_OP(NpcStandardEnemy, GetPatrolWaypoints),
                   KESTRIN_OP(NpcStandardEnemy, Eye), KESTRIN_OP(NpcStandardEnemy, OnAttack),
                   KESTRIN_OP(NpcStandardEnemy, Attacking), KESTRIN_OP(NpcStandardEnemy, OnPatrol),
                   KESTRIN_OP(NpcStandardEnemy, GoTo)}))

void NpcStandardEnemy::Start() { OnIdle(); }

void NpcStandardEnemy::Update() {
    NavAgent* a = m_Resources.Agent.get();
    // Without an agent the parameter is written as 0, so the animator does not keep an old speed.
    if (Animator* an = m_Resources.Anim.get())
        an->SetFloat(m_Resources.PatrolValue, a ? glm::length(a->velocity()) : 0.0f);
    GetPatrolWaypoints();
    Eye();
}

// Runs every frame, before Eye, so GoTo picks from the objects that bear the tag now. Entries
// placed in TargetPatrol by hand are overwritten.
void NpcStandardEnemy::GetPatrolWaypoints() {
    AssignObjects(m_MachinePatrol.TargetPatrol,
                  Engine::Get().FindGameObjectsWithTag(m_MachinePatrol.TagToPatrol));
}

void NpcStandardEnemy::Eye() {
    // The eye always aims at the player, whatever tag counts as the target.
    GameObject* player = Engine::Get().FindWithTag("Player");
    Transform* eye = m_Resources.Eye.get();
    if (!player || !eye) return;
    eye->LookAt(player->transform().position(), Vector3(0, 1, 0));
    RaycastHit hit;
    // When the ray meets nothing the method ends here: no new wait starts, and the agent keeps its
    // speed and destination.
    if (!Physics::Raycast(eye->position(), eye->forward(), hit, m_Resources.VisualDistance) || !hit.collider)
        return;
    // The test is on the first collider met, so a wall in front of the player leads to the other
    // branch.
    if (hit.collider->CompareTag(m_MachineTarget.TagsToTarget)) {
        OnAttack();
        if (GameObject* g = m_Resources.AudioAttack.get()) g->SetActive(true);
        // The distance runs from the eye to the point hit. With the defaults, a target hit at 6 is
        // only pursued, and one hit at 0.4 is also attacked.
        if (hit.distance <= m_Resources.DistanceToAttack) Attacking();
    } else if (NavAgent* a = m_Resources.Agent.get()) {
        // The target is hidden, but the agent first finishes its way to the last destination. It
        // idles once less than kArrival is left.
        if (!a->pathPending() && a->remainingDistance() < kArrival) OnIdle();
    }
    // Started after pursuit as well as after idling: when the wait ends, OnPatrol sets the patrol
    // speed again.
    StartSequence(OnWait());
}

// Sends the agent to where the target stands now. Eye calls it for each frame of sight, which
// keeps the destination following a moving target.
void NpcStandardEnemy::OnAttack() {
    // With no target known yet, OnPatrol runs first. Its speed is then replaced by SpeedToTarget
    // below, so this call must stay ahead of that line.
    if (!m_MachineTarget.ComunTarget) OnPatrol();
    // A failed search keeps the earlier target, which may be one assigned in the settings.
    if (GameObject* t = Engine::Get().FindWithTag(m_MachineTarget.TagsToTarget))
        m_MachineTarget.ComunTarget = Ref<Transform>(&t->transform());
    Transform* target = m_MachineTarget.ComunTarget.get();
    NavAgent* a = m_Resources.Agent.get();
    if (!target || !a) return;
    a->SetDestination(target->position());
    a->speed = m_MachineTarget.SpeedToTarget;
}

// Reached from the sight ray at close range and from trigger contact. There is no cooldown here,
// so each call sets the trigger and plays the hit sound.
void NpcStandardEnemy::Attacking() {
    if (Animator* an = m_Resources.Anim.get()) an->SetTrigger(m_Resources.AttackActionCondition);
    if (AudioSource* s = m_Resources.AudioHit.get()) s->Play();
}

// Only the speed is cleared. The destination stays, and OnPatrol sets the agent moving again after
// the wait.
void NpcStandardEnemy::OnIdle() {
    Estados = States::Idle;
    if (NavAgent* a = m_Resources.Agent.get()) a->speed = 0;
    StartSequence(OnWait());
}

Sequence NpcStandardEnemy::OnWait() {
    // TimeSearching is used both as the idle time and as the delay after a sighting.
    co_await WaitSeconds{m_MachineTarget.TimeSearching};
    OnPatrol();
}

void NpcStandardEnemy::OnPatrol() {
    Estados = States::Patrol;
    NavAgent* a = m_Resources.Agent.get();
    if (Animator* an = m_Resources.Anim.get(); an && !m_MachinePatrol.PatrolWalkID.empty())
        an->SetFloat(m_MachinePatrol.PatrolWalkID, a ? glm::length(a->velocity()) : 0.0f);
    // A pending path is ruled out first, so the remaining distance is read only once the path is
    // ready.
    if (a && !a->pathPending() && a->remainingDistance() < kArrival) GoTo();
    // Needed after OnIdle, which left the speed at 0.
    if (a) a->speed = m_MachinePatrol.SpeedTo;
    if (GameObject* g = m_Resources.AudioPatrol.get()) g->SetActive(true);
}

// Draws any waypoint at random, so the current one may come up again. With no waypoints it returns
// at once and leaves AudioAttack as it is.
void NpcStandardEnemy::GoTo() {
    auto& points = m_MachinePatrol.TargetPatrol;
    if (points.empty()) return;
    int i = Random::Range(0, static_cast<int>(points.size()));
    GameObject* p = points[i].get();
    if (NavAgent* a = m_Resources.Agent.get(); a && p) a->SetDestination(p->transform().position());
    // Leaving for a waypoint ends the pursuit sound that Eye switched on.
    if (GameObject* g = m_Resources.AudioAttack.get()) g->SetActive(false);
}

// Contact counts as an attack whatever the ray sees, so a target behind the enemy is hit too.
void NpcStandardEnemy::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(m_MachineTarget.TagsToTarget)) Attacking();
}

void NpcStandardEnemy::Validate(LevelWarnings& w) const {
    const Resources& r = m_Resources;
    if (!r.Anim) w.Empty("m_Resources.Anim", "no animation parameters are set");
    if (!r.Agent) w.Empty("m_Resources.Agent", "the enemy never moves");
    if (!r.Eye)
        w.Empty("m_Resources.Eye",
                "the enemy never looks, so it never pursues, idles or patrols after start");
    if (r.VisualDistance <= 0) w.Warn("m_Resources.VisualDistance", "0 or less: the sight ray sees nothing");
    if (!r.AudioPatrol) w.Empty("m_Resources.AudioPatrol", "patrol is silent");
    if (!r.AudioAttack) w.Empty("m_Resources.AudioAttack", "pursuit is silent");
    if (!r.AudioHit) w.Empty("m_Resources.AudioHit", "attacks are silent");
    if (m_MachinePatrol.TagToPatrol.empty())
        w.Empty("m_MachinePatrol.TagToPatrol", "no waypoints are found, the enemy never patrols anywhere");
    if (m_MachinePatrol.PatrolWalkID.empty())
        w.Empty("m_MachinePatrol.PatrolWalkID", "the patrol walk parameter is not set");
}

} // namespace kestrin
