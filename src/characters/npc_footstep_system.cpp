/*
 * Plays footstep clips for a moving character. Update reads a motion parameter from the animator
 * and passes the walking or running rate to Steps. Steps casts a ray downward, matches the
 * collider's tag against Tags, and plays a clip from the set with the same index. The member step
 * holds the time before which no further step may sound, and both rates share it.
 */
#include "characters/npc_footstep_system.h"

#include "platform/level.h"
#include "platform/physics.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE_RECORD(FootstepItem, ({KESTRIN_FIELD(FootstepItem, footstepSounds)}))

KESTRIN_DESCRIBE(NpcFootStepSystem, "",
                 ({KESTRIN_FIELD(NpcFootStepSystem, anim), KESTRIN_FIELD(NpcFootStepSystem, keyAdvanceAnim),
                   KESTRIN_FIELD(NpcFootStepSystem, interval), KESTRIN_FIELD(NpcFootStepSystem, runInterval),
                   KESTRIN_FIELD(NpcFootStepSystem, offset), KESTRIN_FIELD(NpcFootStepSystem, groundDistance),
                   KESTRIN_FIELD(NpcFootStepSystem, source), KESTRIN_FIELD(NpcFootStepSystem, Tags),
                   KESTRIN_FIELD(NpcFootStepSystem, Concrete), KESTRIN_FIELD(NpcFootStepSystem, Grass),
                   KESTRIN_FIELD(NpcFootStepSystem, Dirt), KESTRIN_FIELD(NpcFootStepSystem, Metal),
                   KESTRIN_FIELD(NpcFootStepSystem, Water), KESTRIN_FIELD(NpcFootStepSystem, Wood),
                   KESTRIN_FIELD(NpcFootStepSystem, isRunning)}),
                 ({KESTRIN_OP(NpcFootStepSystem, WalkFootSteps),
                   KESTRIN_OP(NpcFootStepSystem, RunFootSteps)}))

namespace {
constexpr int kSets = 6;
// Same order as the array in Set and the one in Validate; the three must change together.
constexpr const char* kSetNames[kSets] = {"Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"};
} // namespace

// Maps an index to its sound set, null when none is assigned. The index must lie in 0 to kSets -
// 1, as no bounds are checked here.
const FootstepItem* NpcFootStepSystem::Set(int i) const {
    const Asset<FootstepItem>* sets[kSets] = {&Concrete, &Grass, &Dirt, &Metal, &Water, &Wood};
    return sets[i]->get();
}

void NpcFootStepSystem::Update() {
    Animator* a = anim.get();
    if (!a) return;
    // A parameter the animator does not have reads as 0, so a wrong keyAdvanceAnim gives no steps.
    if (a->GetFloat(keyAdvanceAnim) >= 0.1f) {
        if (isRunning)
            RunFootSteps();
        else
            WalkFootSteps();
    }
}

void NpcFootStepSystem::WalkFootSteps() { Steps(interval); }
void NpcFootStepSystem::RunFootSteps() { Steps(runInterval); }

// The rate is in steps per second. It must be above 0 for the gate to space the steps.
void NpcFootStepSystem::Steps(float rate) {
    // Every set draws its clip before the probe, whether or not it will sound, so the random sequence does
    // not depend on the surface.
    int pick[kSets] = {};
    for (int i = 0; i < kSets; ++i) {
        const FootstepItem* s = Set(i);
        int n = s ? static_cast<int>(s->footstepSounds.size()) : 0;
        // Range is called only for a set with clips, so the pick is a valid index wherever it is
        // used below.
        if (n > 0) pick[i] = Random::Range(0, n);
    }
    Transform& t = transform();
    RaycastHit hit;
    // The offset is added in world axes, while the ray follows the character's own down direction.
    if (!Physics::Raycast(t.position() + offset, -t.up(), hit, groundDistance)) return;
    if (!hit.collider) return;
    // Tags is editable and may be shorter or longer than the sets. Entries past the sixth are
    // ignored.
    int count = std::min<int>(kSets, static_cast<int>(Tags.size()));
    for (int i = 0; i < count; ++i) {
        // Once a step is taken the gate lies in the future, so a second entry with the same tag
        // cannot sound in the same call.
        if (!hit.collider->CompareTag(Tags[i]) || !(Time::time() > step)) continue;
        // With the default interval of 2 the next step comes after 0.5 s; with runInterval 3.2 it
        // comes after 0.3125 s. The gate moves even if the set is empty or the source is missing.
        step = Time::time() + 1.0f / rate;
        const FootstepItem* s = Set(i);
        AudioSource* src = source.get();
        if (s && !s->footstepSounds.empty() && src) src->PlayOneShot(s->footstepSounds[pick[i]]);
    }
}

void NpcFootStepSystem::Validate(LevelWarnings& w) const {
    if (!anim) w.Empty("anim", "the character never reads its motion and makes no steps");
    if (!source) w.Empty("source", "steps are timed but nothing sounds");
    if (groundDistance <= 0)
        w.Warn("groundDistance", "0 or less: the surface probe finds no ground, no steps sound");
    if (Tags.size() < kSets)
        w.Warn("Tags", "holds " + std::to_string(Tags.size()) +
                           " entries of 6: the sets past the last entry never sound");
    if (interval <= 0)
        w.Warn("interval", "0 or less: walking steps are gated at an infinite or negative rate");
    if (runInterval <= 0)
        w.Warn("runInterval", "0 or less: running steps are gated at an infinite or negative rate");
    const Asset<FootstepItem>* sets[kSets] = {&Concrete, &Grass, &Dirt, &Metal, &Water, &Wood};
    for (int i = 0; i < kSets; ++i)
        if (!*sets[i]) w.Warn(kSetNames[i], "no sound set: that surface stays silent");
}

} // namespace kestrin
