/*
 * Applies one motion step per Update. The rotator and the translator act on a Target that may be
 * another object, in that target's own axes, and skip the frame when it is empty; the look-at
 * component turns its own object and finds what to face by tag.
 */
#include "scripting/env_motion.h"

#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(ObjectRotator, "",
                 ({KESTRIN_FIELD(ObjectRotator, Target), KESTRIN_FIELD(ObjectRotator, Speed),
                   KESTRIN_FIELD(ObjectRotator, DirectionTo)}),
                 ({}))
KESTRIN_DESCRIBE(ObjectTranslator, "",
                 ({KESTRIN_FIELD(ObjectTranslator, Target), KESTRIN_FIELD(ObjectTranslator, Speed),
                   KESTRIN_FIELD(ObjectTranslator, Dir)}),
                 ({}))
KESTRIN_DESCRIBE(LookAtTargetName, "",
                 ({KESTRIN_FIELD(LookAtTargetName, Target), KESTRIN_FIELD(LookAtTargetName, TagTo)}), ({}))

void ObjectRotator::Update() {
    // DirectionTo is not normalized, so its length counts too: (0, 2, 0) with Speed 3 turns by (0,
    // 6, 0) each frame.
    if (auto* t = Target.get()) t->Rotate(DirectionTo * Speed, Space::Self);
}

void ObjectRotator::Validate(LevelWarnings& w) const {
    if (!Target) w.Empty("Target", "nothing turns");
}

void ObjectTranslator::Update() {
    if (auto* t = Target.get()) t->Translate(Dir * Speed, Space::Self);
}

void ObjectTranslator::Validate(LevelWarnings& w) const {
    if (!Target) w.Empty("Target", "nothing moves");
}

void LookAtTargetName::Update() {
    // Searched every frame, so a newly tagged object is followed at once.
    GameObject* g = Engine::Get().FindWithTag(TagTo);
    // Overwritten each frame, with null when nothing matches, so a Target set in the level has no
    // effect.
    Target = g;
    if (g) transform().LookAt(g->transform().position());
}

} // namespace kestrin
