/*
 * Slides a leaf by watching a clip player instead of being called by the door. Start takes the
 * placed position as the closed one and sets openness at once; Update then turns the playing clip
 * into a target and a rate and moves openness toward it.
 */
#include "scripting/door_leaf.h"

#include "platform/level.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE(DoorLeaf, "",
                 ({KESTRIN_FIELD(DoorLeaf, Clips), KESTRIN_FIELD(DoorLeaf, openOffset),
                   KESTRIN_FIELD(DoorLeaf, startOpen), KESTRIN_FIELD(DoorLeaf, openness)}),
                 ({}))

void DoorLeaf::Start() {
    closed_ = transform().localPosition();
    openness = target_ = startOpen ? 1.0f : 0.0f;
    transform().SetLocalPosition(closed_ + openOffset * openness);
}

void DoorLeaf::Update() {
    if (ClipPlayer* p = Clips.get()) {
        for (const char* name : {"Open", "Close"}) {
            if (!p->IsPlaying(name)) continue;
            target_ = name[0] == 'O' ? 1.0f : 0.0f;
            // The rate is openness per second: a 2 s clip gives 0.5, and the 0.01 floor prevents
            // division by zero.
            for (auto& c : p->clips)
                if (c.name == name) rate_ = 1.0f / std::max(c.length, 0.01f);
        }
    }
    if (openness == target_) return; // a leaf at rest leaves its transform unchanged
    float step = rate_ * Time::deltaTime();
    // Clamping lands exactly on target_, which the equality test above relies on.
    openness = openness < target_ ? std::min(target_, openness + step) : std::max(target_, openness - step);
    transform().SetLocalPosition(closed_ + openOffset * openness);
}

void DoorLeaf::Validate(LevelWarnings& w) const {
    if (!Clips) w.Warn("Clips", "empty: the leaf stays where it starts");
}

} // namespace kestrin
