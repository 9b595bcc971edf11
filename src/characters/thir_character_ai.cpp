/*
 * Runs a civilian that walks between random points until an enemy comes near, and then runs
 * between them. Each frame the tagged lists are refreshed, Analizer sets npcMode from the nearest
 * enemy, and the mode picks the movement. IsAlive and canPatrol are only ever set to false here,
 * so neither death nor the first fright is undone. SyncTagged and AssignObjects also serve
 * EnemyAi, whose lists follow tags in the same way.
 */
#include "characters/thir_character_ai.h"

#include "characters/npc_footstep_system.h"
#include "platform/level.h"
#include "platform/physics.h"
#include "platform/tag_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin {

KESTRIN_DESCRIBE(ThirCharacterAI, "",
                 ({KESTRIN_FIELD(ThirCharacterAI, npcMode), KESTRIN_FIELD(ThirCharacterAI, IsAlive),
                   KESTRIN_FIELD(ThirCharacterAI, Anim), KESTRIN_FIELD(ThirCharacterAI, Agent),
                   KESTRIN_FIELD(ThirCharacterAI, speedWalk), KESTRIN_FIELD(ThirCharacterAI, SpeedRun),
                   KESTRIN_FIELD(ThirCharacterAI, TagPatrolTo), KESTRIN_FIELD(ThirCharacterAI, Blood),
                   KESTRIN_FIELD(ThirCharacterAI, Points), KESTRIN_FIELD(ThirCharacterAI, deadSound),
                   KESTRIN_FIELD(ThirCharacterAI, fearSound), KESTRIN_FIELD(ThirCharacterAI, contras),
                   KESTRIN_FIELD(ThirCharacterAI, finalTarget), KESTRIN_FIELD(ThirCharacterAI, canPatrol)}),
                 ({KESTRIN_OP(ThirCharacterAI, GetPaths), KESTRIN_OP(ThirCharacterAI, GetMisc),
                   KESTRIN_OP(ThirCharacterAI, AnimatorBlendSecuence), KESTRIN_OP(ThirCharacterAI, Analizer),
                   KESTRIN_OP(ThirCharacterAI, OnIdle), KESTRIN_OP(ThirCharacterAI, OnWalk),
                   KESTRIN_OP(ThirCharacterAI, OnRun), KESTRIN_OP(ThirCharacterAI, SetNewPoint),
                   KESTRIN_OP(ThirCharacterAI, Die)}))

void AssignObjects(std::vector<Ref<GameObject>>& list, const std::vector<GameObject*>& found) {
    // The list ends in the same order and length as found, which lets callers use an index into
    // the tag's objects on it. Unchanged entries are left alone, so a steady list costs only
    // comparisons.
    list.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        if (list[i].get() != found[i]) list[i] = Ref<GameObject>(found[i]);
}

void SyncTagged(std::vector<Ref<GameObject>>& list, TaggedCopy& copy, std::string_view tag) {
    const TagIndex::Entry& e = Engine::Get().FindTagEntry(tag, copy.key);
    // The length is checked too because the lists are public fields and can be resized without the
    // copy record noticing.
    if (copy.entry == &e && copy.version == e.version && list.size() == e.objects.size()) return;
    AssignObjects(list, e.objects);
    copy.entry = &e;
    copy.version = e.version;
}

void ThirCharacterAI::Start() { OnIdle(); }

void ThirCharacterAI::Update() {
    GetPaths();
    GetMisc();
    // Tested only after GetPaths, because that call is what switches the fear sound off once a
    // frightened character is dead.
    if (!IsAlive) return;
    AnimatorBlendSecuence();
    Analizer();
    if (npcMode == BehaviourNPC::Patrol) OnWalk();
    if (npcMode == BehaviourNPC::Persecution) OnRun();
    if (npcMode == BehaviourNPC::Stay) OnIdle();
}

void ThirCharacterAI::GetPaths() {
    SyncTagged(Points, pointsCopy_, TagPatrolTo);
    // Before the first fright the fear sound is left as the level set it; afterwards it is active
    // for as long as the character lives.
    if (!canPatrol)
        if (GameObject* f = fearSound.get()) f->SetActive(IsAlive);
}

void ThirCharacterAI::GetMisc() { SyncTagged(contras, contrasCopy_, "Monster"); }

void ThirCharacterAI::AnimatorBlendSecuence() {
    Animator* a = Anim.get();
    NavAgent* ag = Agent.get();
    if (!a || !ag) return;
    // The parameter stops at 1: a velocity of 0.4 gives 0.4, one of 3 gives 1.
    a->SetFloat("Walk", std::clamp(glm::length(ag->velocity()), 0.0f, 1.0f), 0.1f, Time::deltaTime());
}

void ThirCharacterAI::Analizer() {
    const Vector3 me = transform().position();
    float best = std::numeric_limits<float>::infinity();
    // While the list is the tag's own (GetMisc just copied it), the same walk reads the positions from the
    // tag's grid, where they lie side by side, instead of through each object: every civilian measures every
    // enemy every frame, and in a crowd those hops are most of the cost.
    const TagIndex::Entry* entry = contrasCopy_.key.entry;
    if (entry && contrasCopy_.entry == entry && contrasCopy_.version == entry->version &&
        contras.size() == entry->objects.size()) {
        TagGrid& grid = Engine::Get().TagGridOf(*entry);
        grid.Update(*entry);
        int nearest = -1;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            float d2 = SqrMagnitude(grid.position(i) - me);
            if (!(d2 < best)) continue;
            nearest = static_cast<int>(i);
            // Each strictly nearer enemy overrides the mode chosen before it, so the nearest one
            // decides: a far enemy may set Stay and a nearer one Persecution in the same pass. An
            // enemy outside the radius changes nothing for a character never frightened.
            if (std::sqrt(d2) < kFearRadius) {
                if (canPatrol) Debug::Log(*this, "is frightened by " + grid.object(i)->name);
                canPatrol = false;
                npcMode = BehaviourNPC::Persecution;
            } else if (!canPatrol) {
                npcMode = BehaviourNPC::Stay;
            }
            best = d2;
        }
        // The last object that was nearer than all before it, as the walk below would leave it.
        if (nearest >= 0) finalTarget = contras[static_cast<std::size_t>(nearest)];
        return;
    }
    for (auto& c : contras) {
        GameObject* g = c.get();
        if (!g) continue;
        float d2 = SqrMagnitude(g->transform().position() - me);
        if (!(d2 < best)) continue;
        finalTarget = c;
        if (std::sqrt(d2) < kFearRadius) {
            if (canPatrol) Debug::Log(*this, "is frightened by " + g->name);
            canPatrol = false;
            npcMode = BehaviourNPC::Persecution;
        } else if (!canPatrol) {
            npcMode = BehaviourNPC::Stay;
        }
        best = d2;
    }
}

NpcFootStepSystem* ThirCharacterAI::FootSteps() {
    NpcFootStepSystem* f = footSteps_.get();
    // A component destroyed since the last call is looked up again; an object without one repeats
    // the search on each call.
    if (!f || f->destroyed()) {
        f = GetComponent<NpcFootStepSystem>();
        footSteps_ = Ref<NpcFootStepSystem>(f);
    }
    return f;
}

void ThirCharacterAI::OnIdle() {
    // Only the speed changes, so the destination stands and the character can go on to it when a
    // moving mode returns.
    if (NavAgent* ag = Agent.get()) ag->speed = 0;
}

void ThirCharacterAI::OnWalk() {
    NavAgent* ag = Agent.get();
    if (ag) ag->speed = speedWalk;
    if (Animator* a = Anim.get()) a->SetBool("Persecution", false);
    if (auto* f = FootSteps()) f->isRunning = false;
    if (ag && !ag->pathPending() && ag->remainingDistance() <= kArrival) SetNewPoint();
}

void ThirCharacterAI::OnRun() {
    NavAgent* ag = Agent.get();
    if (ag) ag->speed = SpeedRun;
    if (Animator* a = Anim.get()) a->SetBool("Persecution", true);
    if (auto* f = FootSteps()) f->isRunning = true;
    // A frightened character finishes its present path before a new point is drawn, and the point
    // is random rather than chosen away from the enemy.
    if (ag && !ag->pathPending() && ag->remainingDistance() <= kArrival) SetNewPoint();
}

void ThirCharacterAI::SetNewPoint() {
    if (Points.empty()) return;
    int i = Random::Range(0, static_cast<int>(Points.size()));
    GameObject* p = Points[i].get();
    NavAgent* ag = Agent.get();
    if (p && ag) ag->SetDestination(p->transform().position());
}

void ThirCharacterAI::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Hit")) return;
    IsAlive = false;
    Die();
}

void ThirCharacterAI::Die() {
    // Set here as well because EnemyAi::AttackEffect calls Die directly, without the trigger
    // above.
    IsAlive = false;
    // Without its old tag the body no longer passes the tag tests in EnemyAi::OnTriggerEnter, so
    // it starts no further attack.
    gameObject().SetTag("Untagged");
    if (NavAgent* ag = Agent.get()) ag->SetEnabled(false);
    if (Animator* a = Anim.get()) a->SetEnabled(false);
    if (GameObject* b = Blood.get()) b->SetActive(true);
    if (auto* f = GetComponent<NpcFootStepSystem>()) f->SetEnabled(false);
    if (GameObject* d = deadSound.get()) d->SetActive(true);
}

void ThirCharacterAI::Validate(LevelWarnings& w) const {
    // Agent and Anim are not looked up in Start as EnemyAi does with its own, so the level has to
    // fill them.
    if (!Agent) w.Empty("Agent", "the character never moves");
    if (!Anim) w.Empty("Anim", "no \"Walk\" or \"Persecution\" parameters are set");
    if (TagPatrolTo.empty()) w.Empty("TagPatrolTo", "no path points are found, the character never walks");
    if (!Blood) w.Empty("Blood", "nothing is shown at death");
    if (!deadSound) w.Empty("deadSound", "death is silent");
    if (!fearSound) w.Empty("fearSound", "fear is silent");
    if (!GetComponent<NpcFootStepSystem>())
        w.Warn("NpcFootStepSystem",
               "no footstep component on the object: the character walks and dies silently");
}

} // namespace kestrin
