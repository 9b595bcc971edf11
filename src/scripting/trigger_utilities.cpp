/*
 * Turns trigger entries, timers, level start and a watched object into changes on other objects.
 * The trigger classes compare the tag of the arriving collider and pass their list to the shared
 * switch or destroy helpers. The timer classes queue one of their own methods by name in Start,
 * and that method does the work later. Unfilled references are skipped while the level runs; most
 * Validate methods report them, so a designer can see why nothing happens.
 */
#include "scripting/trigger_utilities.h"

#include "platform/prefs.h"

namespace kestrin {

KESTRIN_DESCRIBE(ActiveByCondition, "",
                 ({KESTRIN_FIELD(ActiveByCondition, TargetActivateCondition),
                   KESTRIN_FIELD(ActiveByCondition, ForActive)}),
                 ({}))
KESTRIN_DESCRIBE(AreaObjects, "",
                 ({KESTRIN_FIELD(AreaObjects, TagTo), KESTRIN_FIELD(AreaObjects, Objs),
                   KESTRIN_FIELD(AreaObjects, ColorGizmo)}),
                 ({}))
KESTRIN_DESCRIBE(TirggerActivator, "",
                 ({KESTRIN_FIELD(TirggerActivator, TagTo), KESTRIN_FIELD(TirggerActivator, Targets)}), ({}))
KESTRIN_DESCRIBE(TriggerObjectDesactivator, "",
                 ({KESTRIN_FIELD(TriggerObjectDesactivator, TagTo),
                   KESTRIN_FIELD(TriggerObjectDesactivator, Targets)}),
                 ({}))
KESTRIN_DESCRIBE(TriggerObjectDestructor, "",
                 ({KESTRIN_FIELD(TriggerObjectDestructor, TagTo),
                   KESTRIN_FIELD(TriggerObjectDestructor, Targets)}),
                 ({}))
KESTRIN_DESCRIBE(TimeObjectDestructor, "",
                 ({KESTRIN_FIELD(TimeObjectDestructor, Timer), KESTRIN_FIELD(TimeObjectDestructor, Targets)}),
                 ({KESTRIN_OP(TimeObjectDestructor, Borrar)}))
KESTRIN_DESCRIBE(StartObjectActivator, "",
                 ({KESTRIN_FIELD(StartObjectActivator, Timer), KESTRIN_FIELD(StartObjectActivator, Targets)}),
                 ({KESTRIN_OP(StartObjectActivator, Setting)}))
KESTRIN_DESCRIBE(StartRandomObjectActivator, "", ({KESTRIN_FIELD(StartRandomObjectActivator, Content)}), ({}))
KESTRIN_DESCRIBE(SpawnGO, "",
                 ({KESTRIN_FIELD(SpawnGO, GO), KESTRIN_FIELD(SpawnGO, Time), KESTRIN_FIELD(SpawnGO, Points)}),
                 ({KESTRIN_OP(SpawnGO, Spawn)}))
KESTRIN_DESCRIBE(SetTagAtTime, "",
                 ({KESTRIN_FIELD(SetTagAtTime, target), KESTRIN_FIELD(SetTagAtTime, tagTarget),
                   KESTRIN_FIELD(SetTagAtTime, timer)}),
                 ({KESTRIN_OP(SetTagAtTime, SetTag)}))
KESTRIN_DESCRIBE(EmisorCondicional, "",
                 ({KESTRIN_FIELD(EmisorCondicional, Key), KESTRIN_FIELD(EmisorCondicional, Valor)}), ({}))
KESTRIN_DESCRIBE(isKinematic, "", ({KESTRIN_FIELD(isKinematic, rigidbodies)}), ({}))

namespace {
// An empty list gives one warning for the whole field, since the slot loop then has nothing to
// visit; a list of three with the second unfilled gives one warning, for slot [1].
void WarnTargets(LevelWarnings& w, const char* field, const ObjectList& list) {
    if (list.empty()) w.Empty(field, "nothing is switched");
    WarnEmptySlots(w, field, list);
}
} // namespace

// ---- ActiveByCondition ----

void ActiveByCondition::Update() {
    // Checked again each frame, so an object that something else hides comes back at the next
    // update while the condition holds.
    GameObject* c = TargetActivateCondition.get();
    if (c && c->activeInHierarchy()) SetAllActive(ForActive, true);
}

void ActiveByCondition::Validate(LevelWarnings& w) const {
    if (!TargetActivateCondition) w.Empty("TargetActivateCondition", "the objects are never shown");
    WarnTargets(w, "ForActive", ForActive);
}

// ---- Trigger volumes ----

void AreaObjects::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(TagTo)) SetAllActive(Objs, true);
}

void AreaObjects::OnTriggerExit(Collider& other) {
    // No count of bodies inside: the first qualifying body to leave hides them.
    if (other.CompareTag(TagTo)) SetAllActive(Objs, false);
}

void AreaObjects::Validate(LevelWarnings& w) const { WarnTargets(w, "Objs", Objs); }

// There is no matching exit handler: the targets stay on after the body leaves, unlike those of
// AreaObjects.
void TirggerActivator::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(TagTo)) SetAllActive(Targets, true);
}

void TirggerActivator::Validate(LevelWarnings& w) const { WarnTargets(w, "Targets", Targets); }

void TriggerObjectDesactivator::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(TagTo)) SetAllActive(Targets, false);
}

void TriggerObjectDesactivator::Validate(LevelWarnings& w) const { WarnTargets(w, "Targets", Targets); }

// A later entry finds the slots of destroyed objects empty and skips them, so entering again does
// no harm.
void TriggerObjectDestructor::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(TagTo)) DestroyAll(Targets);
}

void TriggerObjectDestructor::Validate(LevelWarnings& w) const { WarnTargets(w, "Targets", Targets); }

// ---- Timers ----

void TimeObjectDestructor::Start() { Invoke("Borrar", Timer); }

// Start queues this method by the string "Borrar", and the operation list above names it too: a
// rename has to change all three.
void TimeObjectDestructor::Borrar() { DestroyAll(Targets); }

void TimeObjectDestructor::Validate(LevelWarnings& w) const { WarnTargets(w, "Targets", Targets); }

void StartObjectActivator::Start() { Invoke("Setting", Timer); }

// Switches the targets on once; anything that hides them afterwards is not undone.
void StartObjectActivator::Setting() { SetAllActive(Targets, true); }

void StartObjectActivator::Validate(LevelWarnings& w) const { WarnTargets(w, "Targets", Targets); }

void StartRandomObjectActivator::Start() {
    // Leaving here keeps an empty list from asking for a draw from 0 to 0, which has no valid
    // index.
    if (Content.empty()) return;
    // The unchecked indexing below relies on the upper bound being exclusive: with three entries
    // the draw must be 0, 1 or 2.
    int i = Random::Range(0, static_cast<int>(Content.size()));
    if (GameObject* g = Content[static_cast<std::size_t>(i)].get()) g->SetActive(true);
}

void StartRandomObjectActivator::Validate(LevelWarnings& w) const {
    if (Content.empty()) w.Empty("Content", "nothing is activated");
    WarnEmptySlots(w, "Content", Content, "empty slot: a load that draws it activates nothing");
}

// Time is given twice, as the wait before the first copy and as the interval, so nothing appears
// at level start: with Time 5 the copies come at about 5, 10 and 15 seconds.
void SpawnGO::Start() { InvokeRepeating("Spawn", Time, Time); }

void SpawnGO::Spawn() {
    // Looked up at each spawn: once the template is destroyed no more copies are made, though the
    // repeating call goes on.
    GameObject* original = GO.get();
    // Tested before the draw, so a spawner with no template or no points uses up no random number.
    if (!original || Points.empty()) return;
    int i = Random::Range(0, static_cast<int>(Points.size()));
    GameObject* point = Points[static_cast<std::size_t>(i)].get();
    // An empty slot costs this one spawn; no other point is drawn in its place.
    if (!point) return;
    // The point's pose at this moment: spawn points may move.
    const Transform& t = point->transform();
    Instantiate(*original, t.position(), t.rotation(), nullptr);
}

void SpawnGO::Validate(LevelWarnings& w) const {
    if (!GO) w.Empty("GO", "nothing is ever created");
    if (Points.empty()) w.Empty("Points", "nothing is ever created");
    WarnEmptySlots(w, "Points", Points, "empty slot: a spawn that draws it creates nothing");
    if (Time <= 0) w.Warn("Time", "not above 0: a copy is created every frame");
}

void SetTagAtTime::Start() { Invoke("SetTag", timer); }

// The target is resolved when the timer fires, so one destroyed during the wait is skipped without
// an error.
void SetTagAtTime::SetTag() {
    if (GameObject* g = target.get()) g->SetTag(tagTarget);
}

void SetTagAtTime::Validate(LevelWarnings& w) const {
    if (!target) w.Empty("target", "no tag is changed");
}

// ---- One-shot steps ----

void EmisorCondicional::Start() { PlayerPrefs::SetInt(Key, Valor); }

void isKinematic::Start() {
    std::vector<PhysicsBody*> found;
    gameObject().GetComponentsInChildren(found);
    // Replaces whatever the level data put in the list, so afterwards it holds exactly the bodies
    // found here. Bodies attached later are neither listed nor frozen.
    rigidbodies.assign(found.begin(), found.end());
    for (PhysicsBody* b : found)
        b->SetKinematic(true);
    // Stays silent when there is nothing to freeze, so the account gets no line about zero bodies.
    if (!found.empty())
        LogState(gameObject().name + ": " + std::to_string(found.size()) + " physics bodies frozen");
}

} // namespace kestrin
