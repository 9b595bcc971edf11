/*
 * Reacts to the level start and to bodies crossing a volume, in three independent components.
 * Cinematics swaps two object lists on entry and starts Reactive, which waits, swaps them back and
 * destroys the object; with UseInStart, Start launches that second half alone. HoldToCinema plays
 * its timeline from Start. CallAnimationScriptTrigger sets one animator Bool to true on entry and
 * to false on exit, with an optional one-shot sound, and both directions go through SetParameter.
 */
#include "scripting/cinematics.h"

#include "platform/physics.h"

namespace kestrin {

KESTRIN_DESCRIBE(Cinematics, "",
                 ({KESTRIN_FIELD(Cinematics, TagTo), KESTRIN_FIELD(Cinematics, CinematicTime),
                   KESTRIN_FIELD(Cinematics, ToCinema), KESTRIN_FIELD(Cinematics, Gameplay),
                   KESTRIN_FIELD(Cinematics, UseInStart), KESTRIN_FIELD(Cinematics, GC)}),
                 ({}))
KESTRIN_DESCRIBE(HoldToCinema, "", ({KESTRIN_FIELD(HoldToCinema, Director)}), ({}))
KESTRIN_DESCRIBE_RECORD(CallAnimationScriptTrigger::Graficas,
                        ({KESTRIN_FIELD(CallAnimationScriptTrigger::Graficas, Coolor),
                          KESTRIN_FIELD(CallAnimationScriptTrigger::Graficas, Scale3D)}))
KESTRIN_DESCRIBE_RECORD(CallAnimationScriptTrigger::RecursosDeSonido,
                        ({KESTRIN_FIELD(CallAnimationScriptTrigger::RecursosDeSonido, UseSound),
                          KESTRIN_FIELD(CallAnimationScriptTrigger::RecursosDeSonido, Source),
                          KESTRIN_FIELD(CallAnimationScriptTrigger::RecursosDeSonido, ClipIn),
                          KESTRIN_FIELD(CallAnimationScriptTrigger::RecursosDeSonido, ClipOut)}))
KESTRIN_DESCRIBE(
    CallAnimationScriptTrigger, "",
    ({KESTRIN_FIELD(CallAnimationScriptTrigger, Anim), KESTRIN_FIELD(CallAnimationScriptTrigger, Attach),
      KESTRIN_FIELD(CallAnimationScriptTrigger, TagTo), KESTRIN_FIELD(CallAnimationScriptTrigger, AreaGizmo),
      KESTRIN_FIELD(CallAnimationScriptTrigger, Sonido)}),
    ({KESTRIN_OP(CallAnimationScriptTrigger, Active), KESTRIN_OP(CallAnimationScriptTrigger, Out)}))

// ---- Cinematics ----

void Cinematics::Start() {
    // The level was laid out in the cinematic state: only the ending is left to run.
    if (UseInStart) StartSequence(Reactive());
}

void Cinematics::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(TagTo)) return;
    // Here and in Reactive, Gameplay is switched first and ToCinema second. An object in both
    // lists is therefore on during the cinematic and off after it.
    SetAllActive(Gameplay, false);
    SetAllActive(ToCinema, true);
    StartSequence(Reactive());
}

Sequence Cinematics::Reactive() {
    // The sequence is suspended here and reads the lists only after the wait, so changes made to
    // them meanwhile count.
    co_await WaitSeconds(CinematicTime);
    SetAllActive(Gameplay, true);
    SetAllActive(ToCinema, false);
    // Destroying the volume also ends the sequences of later entries, so the first start decides the end.
    Destroy(&gameObject());
}

void Cinematics::Validate(LevelWarnings& w) const {
    WarnEmptySlots(w, "ToCinema", ToCinema);
    WarnEmptySlots(w, "Gameplay", Gameplay);
    if (CinematicTime < 0) w.Warn("CinematicTime", "negative: the cinematic ends in the frame it starts");
    // With UseInStart a collider is not needed, since Start launches the sequence without an
    // entry.
    if (!UseInStart && !GetComponent<Collider>())
        w.Warn("TagTo", "no collider on the object: nothing can enter, the cinematic never plays");
}

// ---- HoldToCinema ----

void HoldToCinema::Start() {
    if (auto* d = Director.get()) d->Play();
}

void HoldToCinema::Validate(LevelWarnings& w) const {
    if (!Director) w.Empty("Director", "no timeline is started");
}

// ---- CallAnimationScriptTrigger ----

int CallAnimationScriptTrigger::Matches(const Collider& other) const {
    // The tests add up. With TagTo "Monster", a body tagged Monster gives 2, so its entry calls
    // Active twice and can start the sound twice; a body tagged Character gives 1.
    int n = 0;
    if (!TagTo.empty() && other.CompareTag(TagTo)) ++n;
    if (other.CompareTag("Monster")) ++n;
    if (other.CompareTag("Character")) ++n;
    return n;
}

void CallAnimationScriptTrigger::OnTriggerEnter(Collider& other) {
    for (int i = Matches(other); i > 0; --i)
        Active();
}

// No tally of the bodies inside is kept: the parameter follows the latest matching crossing,
// whoever is still in the volume.
void CallAnimationScriptTrigger::OnTriggerExit(Collider& other) {
    for (int i = Matches(other); i > 0; --i)
        Out();
}

void CallAnimationScriptTrigger::Active() { SetParameter(true, Sonido.ClipIn); }

void CallAnimationScriptTrigger::Out() { SetParameter(false, Sonido.ClipOut); }

void CallAnimationScriptTrigger::SetParameter(bool value, const Asset<AudioClip>& clip) {
    Animator* anim = Anim.get();
    // The animator is required for the sound as well, so an empty slot makes the whole trigger
    // silent.
    if (!anim) return;
    anim->SetBool(Attach, value);
    LogState(anim->gameObject().name + " sets \"" + Attach + "\" to " + (value ? "true" : "false"));
    if (!Sonido.UseSound) return;
    // The parameter has been set by now, so a missing source or clip costs only the sound.
    if (auto* src = Sonido.Source.get(); src && clip) src->PlayOneShot(clip);
}

void CallAnimationScriptTrigger::Validate(LevelWarnings& w) const {
    // An empty Attach is reported only when there is an animator, because the name is not used
    // without one.
    if (!Anim)
        w.Empty("Anim", "entries and exits neither set a parameter nor play a sound");
    else if (Attach.empty())
        w.Empty("Attach", "no parameter of the animator is set");
    // The sound slots are checked only while UseSound is on; otherwise SetParameter returns before
    // reading them.
    if (Sonido.UseSound) {
        if (!Sonido.Source) w.Empty("Sonido.Source", "no sound plays, the parameter is still set");
        if (!Sonido.ClipIn) w.Empty("Sonido.ClipIn", "entries play no sound");
        if (!Sonido.ClipOut) w.Empty("Sonido.ClipOut", "exits play no sound");
    }
}

} // namespace kestrin
