/*
 * Plays footstep clips for whatever surface lies under the player. Each frame reads the movement
 * input, draws a clip index per surface, casts a ray down from the probe object and compares the
 * tag of the collider it hits with Tags. One index ties together a tag, its clip list, its drawn
 * clip and its name in warnings, so the order of surfaces must agree everywhere. Next and Cadence
 * carry over between frames and space the steps out.
 */
#include "player/footsteps_controller.h"

#include "platform/level.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(FootstepsController, "",
                 ({KESTRIN_FIELD(FootstepsController, movement),
                   KESTRIN_FIELD(FootstepsController, characterAnimRoot),
                   KESTRIN_FIELD(FootstepsController, PlayerPos), KESTRIN_FIELD(FootstepsController, offset),
                   KESTRIN_FIELD(FootstepsController, Tags), KESTRIN_FIELD(FootstepsController, Cadence),
                   KESTRIN_FIELD(FootstepsController, x), KESTRIN_FIELD(FootstepsController, y),
                   KESTRIN_FIELD(FootstepsController, Source), KESTRIN_FIELD(FootstepsController, Concrete),
                   KESTRIN_FIELD(FootstepsController, Grass), KESTRIN_FIELD(FootstepsController, Dirt),
                   KESTRIN_FIELD(FootstepsController, Metal), KESTRIN_FIELD(FootstepsController, Water),
                   KESTRIN_FIELD(FootstepsController, Wood), KESTRIN_FIELD(FootstepsController, IsRunning)}),
                 ({KESTRIN_OP(FootstepsController, Run), KESTRIN_OP(FootstepsController, Walk)}))

namespace {
// Same order as the cases of Surface(); Validate pairs the two by index.
const char* const kSurfaceNames[FootstepsController::kSurfaces] = {"Concrete", "Grass", "Dirt",
                                                                   "Metal",    "Water", "Wood"};
}

// Wood is index 5, but any other value outside 0 to 4 lands there too, so callers keep to 0
// through kSurfaces - 1.
const std::vector<Asset<AudioClip>>& FootstepsController::Surface(int i) const {
    switch (i) {
    case 0:
        return Concrete;
    case 1:
        return Grass;
    case 2:
        return Dirt;
    case 3:
        return Metal;
    case 4:
        return Water;
    default:
        return Wood;
    }
}

void FootstepsController::Validate(LevelWarnings& w) const {
    if (!movement)
        w.Empty("movement", "no step is ever checked");
    else if (!characterAnimRoot)
        w.Empty("characterAnimRoot", "no step is ever checked");
    else if (!PlayerPos)
        w.Empty("PlayerPos", "no step is ever checked");
    // With four tags, for example, Water and Wood can never be matched, because Update stops at
    // the shorter of Tags and kSurfaces.
    if (Tags.size() < kSurfaces)
        w.Warn("Tags",
               "has " + std::to_string(Tags.size()) +
                   " entries where six surfaces are expected (Concrete, Grass, Dirt, Metal, Water, Wood): "
                   "the surfaces from position " +
                   std::to_string(Tags.size()) + " on are silent");
    if (!Source) w.Empty("Source", "the step check ends at the first step that would sound");
    // A surface beyond the end of Tags is left out, since the warning above already covers it.
    for (int i = 0; i < kSurfaces; ++i)
        if (Surface(i).empty() && static_cast<std::size_t>(i) < Tags.size())
            w.Warn(kSurfaceNames[i],
                   "no clips: steps on \"" + Tags[static_cast<std::size_t>(i)] + "\" are silent");
}

// Holds only until the next Update that finds both the movement and the animator, which overwrites
// the flag with the animator's "Run".
void FootstepsController::Run() { IsRunning = true; }
void FootstepsController::Walk() { IsRunning = false; }

void FootstepsController::Update() {
    PlayerController* move = movement.get();
    if (!move) return;
    // Magnitudes, so walking backwards or to the left counts the same as forwards or to the right.
    x = std::fabs(move->H);
    y = std::fabs(move->V);

    // Drawn every frame, sounding or not, so the random sequence does not depend on where the player walks.
    int pick[kSurfaces];
    // The index drawn for an empty list is never used: the clips.empty() test below skips that
    // surface.
    for (int i = 0; i < kSurfaces; ++i)
        pick[i] = Random::Range(0, static_cast<int>(Surface(i).size()));

    Animator* anim = characterAnimRoot.get();
    if (!anim) return;
    IsRunning = anim->GetBool("Run");

    GameObject* probe = PlayerPos.get();
    if (!probe) return;
    Transform& pt = probe->transform();
    RaycastHit hit;
    // The offset is added along world axes, while the ray follows the probe's own down direction,
    // so tilting the probe tilts the ray but not its offset.
    bool onSurface =
        Physics::Raycast(pt.position() + offset, -pt.up(), hit, kProbeLength,
                         PhysicsSystem::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore) &&
        hit.collider;

    // One axis alone must exceed 0.5: a diagonal of 0.4 and 0.4 moves the player silently.
    if (onSurface && (x > kInputThreshold || y > kInputThreshold)) {
        CharacterBody* body = move->Controller.get();
        if (!body) return;
        if (body->isGrounded()) {
            float now = Time::time();
            const std::string& tag = hit.collider->gameObject().tag();
            std::size_t n = std::min<std::size_t>(Tags.size(), kSurfaces);
            for (std::size_t i = 0; i < n; ++i) {
                const auto& clips = Surface(static_cast<int>(i));
                // A surface without clips is silent and keeps the cadence where it stands.
                if (tag != Tags[i] || !(now > Next) || clips.empty()) continue;
                // At cadence 2 the next step waits 0.5 s, at 3.2 about 0.31 s. Moving Next ahead
                // also makes a repeated tag later in the loop fail the time test, so it adds no
                // second sound this frame.
                Next = now + 1.0f / Cadence;
                AudioSource* src = Source.get();
                if (!src) return;
                src->PlayOneShot(clips[static_cast<std::size_t>(pick[i])]);
            }
        }
    }

    // The interval of the next step is fixed when a step sounds, from the cadence of the frame before.
    Cadence = IsRunning ? 3.2f : 2.0f;
    // Lets readers of the flag see a player at rest even while the animator still says "Run";
    // Cadence above has already been chosen from the earlier value.
    if (x == 0 && y == 0) IsRunning = false;
}

} // namespace kestrin
