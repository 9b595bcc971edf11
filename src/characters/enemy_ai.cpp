/*
 * Drives an enemy through patrol, chase and attack. Update refreshes the tagged lists, looks for
 * the nearest hunted object, and lets the resulting mode choose agent speed, animation and steps.
 * npcMode is the state all of this shares, and EnemyAiVoice reads it to switch between its two
 * sound objects. Attacks run beside that loop: a trigger contact starts one, and two delayed
 * calls, AttackEffect after 1 second and ReturnNormal 0.5 seconds later, end it and put the mode
 * back to Patrol.
 */
#include "characters/enemy_ai.h"

#include "characters/game_over.h"
#include "characters/thir_character_ai.h"
#include "platform/level.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tag_grid.h"
#include "player/mouse_look.h"

#include <cmath>
#include <limits>

namespace kestrin {

KESTRIN_DESCRIBE(
    EnemyAi, "",
    ({KESTRIN_FIELD(EnemyAi, npcMode), KESTRIN_FIELD(EnemyAi, minDistance),
      KESTRIN_FIELD(EnemyAi, attackDistance), KESTRIN_FIELD(EnemyAi, attackRandomList),
      KESTRIN_FIELD(EnemyAi, contraName), KESTRIN_FIELD(EnemyAi, contras),
      KESTRIN_FIELD(EnemyAi, finalTarget), KESTRIN_FIELD(EnemyAi, pathName), KESTRIN_FIELD(EnemyAi, path),
      KESTRIN_FIELD(EnemyAi, velocitys), KESTRIN_FIELD(EnemyAi, agent), KESTRIN_FIELD(EnemyAi, anim),
      KESTRIN_FIELD(EnemyAi, footSteps), KESTRIN_FIELD(EnemyAi, current),
      KESTRIN_FIELD(EnemyAi, positionTransofmr), KESTRIN_FIELD(EnemyAi, headTransform),
      KESTRIN_FIELD(EnemyAi, align)}),
    ({KESTRIN_OP(EnemyAi, GetMisc), KESTRIN_OP(EnemyAi, Persecution), KESTRIN_OP(EnemyAi, Patrol),
      KESTRIN_OP(EnemyAi, NextPoint), KESTRIN_OP(EnemyAi, AnimWalk), KESTRIN_OP(EnemyAi, AnimRun),
      KESTRIN_OP(EnemyAi, AnimStay), KESTRIN_OP(EnemyAi, FaceTargetOrientation),
      KESTRIN_OP(EnemyAi, AttackEffect), KESTRIN_OP(EnemyAi, ReturnNormal)}))

KESTRIN_DESCRIBE(EnemyAiAttack, "",
                 ({KESTRIN_FIELD(EnemyAiAttack, source), KESTRIN_FIELD(EnemyAiAttack, clips)}),
                 ({KESTRIN_OP(EnemyAiAttack, PlaySound)}))

KESTRIN_DESCRIBE(EnemyAiVoice, "",
                 ({KESTRIN_FIELD(EnemyAiVoice, enemyScript), KESTRIN_FIELD(EnemyAiVoice, soundsFx)}),
                 ({KESTRIN_OP(EnemyAiVoice, IdleSound), KESTRIN_OP(EnemyAiVoice, PersecutionSound)}))

KESTRIN_DESCRIBE(WaypointHelper, "",
                 ({KESTRIN_FIELD(WaypointHelper, mainPathColor),
                   KESTRIN_FIELD(WaypointHelper, nextWaypoint)}),
                 ({}))

namespace {
// The message is only put together when someone listens: a frame without listeners allocates nothing.
template <typename... Parts> void Log(const Parts&... parts) {
    Engine& e = Engine::Get();
    if (!e.tracing()) return;
    std::string message;
    (message.append(parts), ...);
    e.Emit("log", {{"message", message}});
}
} // namespace

// ---- EnemyAi ----

void EnemyAi::Start() {
    agent = Ref<NavAgent>(GetComponent<NavAgent>());
    anim = Ref<Animator>(GetComponent<Animator>());
    footSteps = Ref<NpcFootStepSystem>(GetComponent<NpcFootStepSystem>());
    // Waypoints are passed at full speed: braking would stall the enemy at each one.
    if (NavAgent* a = agent.get()) a->autoBraking = false;
    // path is filled by GetMisc, which first runs in Update. Unless the level supplied waypoints,
    // this call finds an empty list and does nothing, and the first choice is left to Patrol.
    NextPoint();
}

// The order matters: GetMisc must match the lists to the tags before Persecution uses them, and
// Persecution may change npcMode, so a chase begun in this frame already runs at chase speed in
// it. None of the calls below changes npcMode, so one mode branch runs per frame.
void EnemyAi::Update() {
    GetMisc();
    Persecution();
    if (npcMode == BehaviourNPC::Patrol) {
        Patrol();
        AnimWalk();
    }
    if (npcMode == BehaviourNPC::Persecution) {
        // A chase still needs the arrival check. When the target has left the radius no new
        // destination is set, so the enemy runs to the last position it was given and then on to
        // random waypoints, still in chase mode.
        Patrol();
        AnimRun();
    }
    if (npcMode == BehaviourNPC::Stay) AnimStay();
    if (align == FaceTarget::FaceTarget) FaceTargetOrientation();
}

void EnemyAi::GetMisc() {
    SyncTagged(contras, contrasCopy_, contraName);
    SyncTagged(path, pathCopy_, pathName);
    // Nothing to hunt overrides patrol and chase alike. With an empty list Persecution cannot
    // change the mode back, so Stay holds for this frame; in this class only a new chase or
    // ReturnNormal leads out of it.
    if (contras.empty()) npcMode = BehaviourNPC::Stay;
}

// The nearest hunted object, and a chase toward it when it is inside the chase radius, as a walk through the
// list in order keeping each strictly nearer object would give: the target is the first of the nearest, and
// each object that was nearer than all before it and inside the radius asks the agent for a path in turn.
// Those are exactly the objects inside the radius that are nearer than every earlier one inside it (all
// objects outside lie farther), so only the objects near the enemy are measured, through the tag's grid.
void EnemyAi::Persecution() {
    const Vector3 me = transform().position();
    const TagIndex::Entry* entry = contrasCopy_.key.entry;
    // The list matches the tag's objects once GetMisc copied them; otherwise, or while it is short enough
    // that a walk costs less than the grid's upkeep, measure it as it stands.
    constexpr std::size_t kGridFrom = 32;
    // Grid indexes are used as indexes into contras below, so the list must be a copy of this very
    // entry at its current version and length. A list of 31 objects is walked; one of 32 that
    // matches goes through the grid.
    if (!entry || contrasCopy_.entry != entry || contrasCopy_.version != entry->version ||
        contras.size() != entry->objects.size() || contras.size() < kGridFrom) {
        float best = std::numeric_limits<float>::infinity();
        // With the default radii of 5 and 2.5, objects at distances 8, 4 and 2 in that order each
        // become finalTarget in turn. The first starts no chase, the second and third each set a
        // destination, and align ends as FaceTarget because 2 is below 2.5.
        for (auto& c : contras) {
            GameObject* g = c.get();
            if (!g) continue;
            const Vector3 p = g->transform().position();
            float d2 = SqrMagnitude(p - me);
            // Written as a negation so that a distance that is not a number is skipped too; an
            // equal distance also fails, which keeps the earlier object.
            if (!(d2 < best)) continue;
            finalTarget = c;
            float d = std::sqrt(d2);
            if (d < minDistance) {
                if (npcMode != BehaviourNPC::Persecution) Log(gameObject().name, " chases ", g->name);
                npcMode = BehaviourNPC::Persecution;
                if (NavAgent* a = agent.get()) a->SetDestination(p);
            }
            align = d < attackDistance ? FaceTarget::FaceTarget : FaceTarget::HoldOn;
            best = d2;
        }
        return;
    }
    TagGrid& grid = Engine::Get().TagGridOf(*entry);
    grid.Update(*entry);
    if (near_.capacity() < contras.size()) near_.reserve(contras.size()); // never grown in a steady frame
    float best = std::numeric_limits<float>::infinity();
    int nearest = -1;
    grid.Near(me, minDistance, near_);
    for (std::uint32_t i : near_) {
        const Vector3& p = grid.position(i);
        const float d2 = SqrMagnitude(p - me);
        // Takes the root before comparing, as the walk above does, so an object right at the
        // radius gets the same answer on both paths.
        if (!(d2 < best) || !(std::sqrt(d2) < minDistance)) continue;
        if (npcMode != BehaviourNPC::Persecution) Log(gameObject().name, " chases ", grid.object(i)->name);
        npcMode = BehaviourNPC::Persecution;
        if (NavAgent* a = agent.get()) a->SetDestination(p);
        best = d2;
        nearest = static_cast<int>(i);
    }
    // Nothing was inside the radius, so the target is the nearest object at any distance and no
    // chase starts. best must come back as its squared distance, since the align line takes the
    // root of it.
    if (nearest < 0) nearest = grid.Nearest(me, best);
    if (nearest < 0) return;
    finalTarget = contras[static_cast<std::size_t>(nearest)];
    align = std::sqrt(best) < attackDistance ? FaceTarget::FaceTarget : FaceTarget::HoldOn;
}

void EnemyAi::Patrol() {
    NavAgent* a = agent.get();
    if (!a || a->pathPending()) return;
    // Without braking (switched off before the first frame) the agent halts inside its stopping distance, so
    // a waypoint reached reads strictly below it; a stopping distance of 0 never is.
    if (a->remainingDistance() < a->stoppingDistance) NextPoint();
}

void EnemyAi::NextPoint() {
    if (path.empty()) return;
    // The result is used as an index, so the upper bound has to be excluded: three waypoints give
    // 0, 1 or 2. The same one may be drawn twice running.
    int i = Random::Range(0, static_cast<int>(path.size()));
    GameObject* w = path[i].get();
    NavAgent* a = agent.get();
    if (w && a) a->SetDestination(w->transform().position());
}

void EnemyAi::ApplyState(bool persecution, std::size_t speedIndex, bool running) {
    NavAgent* a = agent.get();
    if (Animator* an = anim.get()) {
        an->SetFloat("Speed", a ? glm::length(a->velocity()) : 0.0f, 0.1f, Time::deltaTime());
        an->SetBool("Persecution", persecution);
    }
    if (a && speedIndex < velocitys.size()) a->speed = velocitys[speedIndex];
    if (NpcFootStepSystem* f = footSteps.get()) f->isRunning = running;
}

// The numbers are indexes into velocitys. With the default list walking sets 2, running 4 and
// staying 0; an index past the end leaves the agent's speed alone.
void EnemyAi::AnimWalk() { ApplyState(false, 1, false); }
void EnemyAi::AnimRun() { ApplyState(true, 2, true); }
void EnemyAi::AnimStay() { ApplyState(true, 0, false); }

void EnemyAi::FaceTargetOrientation() {
    GameObject* g = finalTarget.get();
    if (!g) return;
    Transform& t = transform();
    Vector3 dir = Normalized(g->transform().position() - t.position());
    // Dropping the height keeps the enemy upright. A target 3 ahead and 4 up gives a direction of
    // 0.6 ahead and 0.8 up, of which 0.6 ahead remains; one straight above leaves zero.
    dir.y = 0;
    // A target straight above or on the enemy gives no heading; turning toward the world's forward would be
    // wrong.
    if (SqrMagnitude(dir) < 1e-12f) return;
    Quaternion look = LookRotation(dir, Vector3(0, 1, 0));
    t.SetRotation(Slerp(t.rotation(), look, 5.0f * Time::deltaTime()));
}

void EnemyAi::StartAttack(GameObject& body) {
    if (!attackRandomList.empty()) {
        int i = Random::Range(0, static_cast<int>(attackRandomList.size()));
        if (Animator* an = anim.get()) an->SetBool(attackRandomList[i], true);
    }
    // AttackEffect runs a second later without arguments, so the body it is to act on is kept
    // here, even when no attack animation was chosen.
    current = Ref<GameObject>(&body);
}

void EnemyAi::OnTriggerEnter(Collider& other) {
    GameObject& b = other.gameObject();
    if (b.CompareTag("Player")) {
        StartAttack(b);
        auto* attack = GetComponentInChildren<EnemyAiAttack>();
        // The camera take-over needs a main camera; without one the attack itself still goes on.
        Camera* cam = Camera::main();
        // An object tagged MainCamera stands in when there is no main camera, and each take-over
        // step below is skipped if its component is missing.
        GameObject* camObject = cam ? &cam->gameObject() : Engine::Get().FindWithTag("MainCamera");
        bool lookTaken = false;
        if (camObject) {
            if (auto* look = camObject->GetComponent<MouseLook>()) {
                look->SetEnabled(false);
                lookTaken = true;
            }
            if (auto* over = camObject->GetComponent<GameOverLook>()) {
                over->headTransform = headTransform;
                over->posTransform = positionTransofmr;
                over->state = GameOverLook::CameraState::GameOver;
            }
        }
        Log(gameObject().name, " caught ", b.name, lookTaken ? ": look control taken" : "");
        if (attack) attack->PlaySound();
        Invoke("AttackEffect", 1.0f);
    }
    if (b.CompareTag("Character")) {
        StartAttack(b);
        Log(gameObject().name, " attacks ", b.name);
        if (auto* attack = GetComponentInChildren<EnemyAiAttack>()) attack->PlaySound();
        Invoke("AttackEffect", 1.0f);
    }
}

void EnemyAi::AttackEffect() {
    if (GameObject* c = current.get()) {
        if (auto* civilian = c->GetComponent<ThirCharacterAI>()) civilian->Die();
        if (auto* over = c->GetComponent<GameOver>()) over->SetGameOver();
    }
    // Scheduled even when the body is gone by now, since ReturnNormal is what clears the animation
    // parameter and restores the mode.
    Invoke("ReturnNormal", 0.5f);
}

void EnemyAi::ReturnNormal() {
    if (Animator* an = anim.get())
        for (auto& name : attackRandomList)
            an->SetBool(name, false);
    // The next Update may replace this at once: with Stay when nothing is left to hunt, or with
    // Persecution when an object is inside the radius.
    npcMode = BehaviourNPC::Patrol;
    Log(gameObject().name, " patrols again");
}

void EnemyAi::Validate(LevelWarnings& w) const {
    const GameObject& g = gameObject();
    const NavAgent* a = g.GetComponent<NavAgent>();
    if (!a)
        w.Warn("agent", "no navigation agent on the object: the enemy never moves");
    else if (a->stoppingDistance <= 0)
        w.Warn("agent",
               "stopping distance " + FormatFloat(a->stoppingDistance) +
                   ": a remaining distance is never below it, so the enemy never picks another waypoint");
    if (!g.GetComponent<Animator>())
        w.Warn("anim", "no animator on the object: no animation parameters are set");
    if (!g.GetComponent<NpcFootStepSystem>())
        w.Warn("footSteps", "no footstep component on the object: the enemy's steps never change pace");
    // A list of {0, 2} has no entry for running, so an enemy that was walking at 2 would chase at
    // 2.
    if (velocitys.size() < 3)
        w.Warn("velocitys", "holds " + std::to_string(velocitys.size()) +
                                " speeds of 3: the states past the last entry keep the agent's speed");
    if (!headTransform) w.Empty("headTransform", "a caught player's camera is not turned");
    if (!positionTransofmr) w.Empty("positionTransofmr", "a caught player's camera is not moved or turned");
    if (attackRandomList.empty()) w.Empty("attackRandomList", "attacks set no animation parameter");
    if (!g.GetComponentInChildren<EnemyAiAttack>(true))
        w.Warn("EnemyAiAttack", "none on the enemy: attacks are silent");
    bool trigger = false;
    for (auto& c : g.components())
        if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger) trigger = true;
    if (!trigger) w.Warn("trigger volume", "no trigger collider on the object: the enemy can never attack");
}

// ---- EnemyAiAttack ----

void EnemyAiAttack::PlaySound() {
    if (clips.empty()) return;
    int i = Random::Range(0, static_cast<int>(clips.size()));
    if (AudioSource* s = source.get()) s->PlayOneShot(clips[i]);
}

void EnemyAiAttack::Validate(LevelWarnings& w) const {
    if (!source) w.Empty("source", "attacks are silent");
    if (clips.empty()) w.Empty("clips", "attacks are silent");
}

// ---- EnemyAiVoice ----

void EnemyAiVoice::Start() { enemyScript = Ref<EnemyAi>(GetComponent<EnemyAi>()); }

void EnemyAiVoice::Update() {
    EnemyAi* e = enemyScript.get();
    if (!e) return;
    if (e->npcMode == EnemyAi::BehaviourNPC::Persecution) PersecutionSound();
    if (e->npcMode == EnemyAi::BehaviourNPC::Patrol || e->npcMode == EnemyAi::BehaviourNPC::Stay) IdleSound();
}

void EnemyAiVoice::IdleSound() {
    // Entry 0 is the idle voice and entry 1 the pursuit voice. With fewer than two, neither is
    // touched and the level's setting stands.
    if (soundsFx.size() < 2) return;
    if (GameObject* g = soundsFx[0].get()) g->SetActive(true);
    if (GameObject* g = soundsFx[1].get()) g->SetActive(false);
}

void EnemyAiVoice::PersecutionSound() {
    if (soundsFx.size() < 2) return;
    if (GameObject* g = soundsFx[0].get()) g->SetActive(false);
    if (GameObject* g = soundsFx[1].get()) g->SetActive(true);
}

void EnemyAiVoice::Validate(LevelWarnings& w) const {
    if (soundsFx.size() < 2)
        w.Warn("soundsFx",
               "holds " + std::to_string(soundsFx.size()) + " objects of 2: the voice never changes");
    if (!gameObject().GetComponent<EnemyAi>())
        w.Warn("enemyScript", "no EnemyAi on the object: the voice never changes");
}

} // namespace kestrin
