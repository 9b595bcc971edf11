#include "player/run_stamina_effect.h"

#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(RunStaminaEffect, "",
                 ({KESTRIN_FIELD(RunStaminaEffect, controller), KESTRIN_FIELD(RunStaminaEffect, source),
                   KESTRIN_FIELD(RunStaminaEffect, runningCadence),
                   KESTRIN_FIELD(RunStaminaEffect, breathClips), KESTRIN_FIELD(RunStaminaEffect, stayCadence),
                   KESTRIN_FIELD(RunStaminaEffect, breathStayClips),
                   KESTRIN_FIELD(RunStaminaEffect, timeStamina), KESTRIN_FIELD(RunStaminaEffect, maxStamina),
                   KESTRIN_FIELD(RunStaminaEffect, tired), KESTRIN_FIELD(RunStaminaEffect, times)}),
                 ({}))

void RunStaminaEffect::Validate(LevelWarnings& w) const {
    if (!source) w.Empty("source", "the reserve is kept but no breath is heard");
    if (breathClips.empty()) w.Warn("breathClips", "no clips: a tired runner breathes silently");
    if (breathStayClips.empty())
        w.Warn("breathStayClips", "no clips: a tired player at rest breathes silently");
}

// The run state always comes from the level's footsteps, whatever the level data named.
void RunStaminaEffect::Awake() {
    controller = Ref<FootstepsController>(Engine::Get().FindObjectOfType<FootstepsController>());
    if (!controller)
        Debug::LogWarning("RunStaminaEffect on \"" + gameObject().name +
                          "\": the level has no FootstepsController, so the stamina never changes");
}

void RunStaminaEffect::Update() {
    FootstepsController* steps = controller.get();
    if (!steps) return;
    float dt = Time::deltaTime();
    if (steps->IsRunning) timeStamina -= dt;
    if (timeStamina <= 0 && steps->IsRunning) {
        tired = true;
        timeStamina = 0;
    }
    if (!steps->IsRunning) timeStamina += dt;
    if (timeStamina >= maxStamina) {
        tired = false;
        timeStamina = maxStamina;
        return;
    }
    if (!tired) return;
    // One timer serves both kinds of breath, so a switch waits out the interval already running.
    float now = Time::time();
    if (steps->IsRunning && now > cad)
        Breathe(breathClips, runningCadence);
    else if (!steps->IsRunning && now > cad)
        Breathe(breathStayClips, stayCadence);
}

// One position walks both lists; past the end of the list about to play, it starts that list again.
void RunStaminaEffect::Breathe(const std::vector<Asset<AudioClip>>& clips, float cadence) {
    cad = Time::time() + 1.0f / cadence;
    if (times < 0 || static_cast<std::size_t>(times) >= clips.size()) times = 0;
    AudioSource* src = source.get();
    if (!src || clips.empty()) return;
    src->PlayOneShot(clips[static_cast<std::size_t>(times)]);
    ++times;
    if (static_cast<std::size_t>(times) >= clips.size()) times = 0;
}

} // namespace kestrin
