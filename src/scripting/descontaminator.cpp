/*
 * Runs a timed chamber cycle for each collider that enters. Entry starts three separate sequences
 * together, for the start, finalize and door steps; all three waits count from the entry, so the
 * order of the steps follows from the configured times alone. The entry and each step may also
 * switch the Extras list on or off, as Acciones and DesactivationExtras select. Leaving the volume
 * closes the doors and switches Extras off.
 */
#include "scripting/descontaminator.h"

#include "platform/physics.h"

namespace kestrin {

KESTRIN_DESCRIBE(
    Descontaminator, "",
    ({KESTRIN_FIELD(Descontaminator, Voice), KESTRIN_FIELD(Descontaminator, CleanAudio),
      KESTRIN_FIELD(Descontaminator, Particles), KESTRIN_FIELD(Descontaminator, TimeToStart),
      KESTRIN_FIELD(Descontaminator, TimeToFinalize), KESTRIN_FIELD(Descontaminator, TimeToOpenDoors),
      KESTRIN_FIELD(Descontaminator, DoorsAnimation), KESTRIN_FIELD(Descontaminator, AudioExtraWhenFinalize),
      KESTRIN_FIELD(Descontaminator, Acciones), KESTRIN_FIELD(Descontaminator, DesactivationExtras),
      KESTRIN_FIELD(Descontaminator, Extras)}),
    ({}))

namespace {
// PlayDoors and Validate share this test, so a door is warned about for exactly the clips that it
// will later skip.
bool HasClip(const ClipPlayer& p, std::string_view name) {
    for (auto& c : p.clips)
        if (c.name == name) return true;
    return false;
}
} // namespace

// Any body counts: the chamber does not look at tags.
void Descontaminator::OnTriggerEnter(Collider&) {
    // With times of 1, 5 and 7 seconds, the effects start 1 second after entry, stop at 5 and the
    // doors open at 7, not at 13. Another entry during that time starts three more sequences
    // beside the waiting ones.
    StartSequence(Startting());
    StartSequence(Finalize());
    StartSequence(OpenDoor());
    // On is handled before off, here and in each step. If both settings pick the same moment,
    // Extras end up off.
    if (Acciones == Actions::InTriggerEntry) SetAllActive(Extras, true);
    if (DesactivationExtras == InterDesactivationExtras::OnTrigger) SetAllActive(Extras, false);
}

void Descontaminator::OnTriggerExit(Collider&) {
    // The steps still waiting go on: a later door step opens the doors again.
    PlayDoors("Close");
    // This ignores both settings. A step still waiting whose Acciones value matches can switch
    // Extras on again after the exit.
    SetAllActive(Extras, false);
}

Sequence Descontaminator::Startting() {
    co_await WaitSeconds(TimeToStart);
    // The sounds start once per effect: with no effect there is no sound either.
    for (std::size_t i = 0; i < Particles.size(); ++i) {
        ParticleSystem* p = Particles[i].get();
        if (!p) continue;
        // With three slots, one of them empty, each source gets two Play calls in a row.
        if (auto* a = CleanAudio.get()) a->Play();
        if (auto* v = Voice.get()) v->Play();
        p->Play();
    }
    if (Acciones == Actions::SatartProcess) SetAllActive(Extras, true);
    if (DesactivationExtras == InterDesactivationExtras::OnStart) SetAllActive(Extras, false);
}

Sequence Descontaminator::Finalize() {
    co_await WaitSeconds(TimeToFinalize);
    for (std::size_t i = 0; i < Particles.size(); ++i) {
        ParticleSystem* p = Particles[i].get();
        if (!p) continue;
        p->Stop();
        // Only the cleaning sound is stopped; a voice still playing is left to finish.
        if (auto* a = CleanAudio.get()) a->Stop();
    }
    if (Acciones == Actions::Finalization) SetAllActive(Extras, true);
    if (DesactivationExtras == InterDesactivationExtras::OnFinalize) SetAllActive(Extras, false);
}

Sequence Descontaminator::OpenDoor() {
    co_await WaitSeconds(TimeToOpenDoors);
    PlayDoors("Open");
    // These sources play at the door step, after TimeToOpenDoors, and not in Finalize.
    for (std::size_t i = 0; i < AudioExtraWhenFinalize.size(); ++i)
        if (auto* s = AudioExtraWhenFinalize[i].get()) s->Play();
    if (Acciones == Actions::InOpenDoor) SetAllActive(Extras, true);
    if (DesactivationExtras == InterDesactivationExtras::OnOpenDoor) SetAllActive(Extras, false);
}

// The clip name is tested for each door on its own, so one door without it does not hold back the
// others.
void Descontaminator::PlayDoors(const char* clip) const {
    // A door without the clip stays where it is; the load warned about it.
    for (std::size_t i = 0; i < DoorsAnimation.size(); ++i)
        if (ClipPlayer* d = DoorsAnimation[i].get(); d && HasClip(*d, clip)) d->Play(clip);
}

void Descontaminator::Validate(LevelWarnings& w) const {
    WarnEmptySlots(w, "Particles", Particles, "empty slot: skipped, and it starts no sound");
    WarnEmptySlots(w, "DoorsAnimation", DoorsAnimation);
    WarnEmptySlots(w, "AudioExtraWhenFinalize", AudioExtraWhenFinalize);
    WarnEmptySlots(w, "Extras", Extras);
    if (Particles.empty())
        w.Empty("Particles", "no effect runs and neither the voice nor the cleaning sound starts");
    if (!Voice) w.Empty("Voice", "no voice plays at the start step");
    if (!CleanAudio) w.Empty("CleanAudio", "no cleaning sound plays");
    // Checks the two names PlayDoors is called with, so a door that lacks both gives two warnings.
    for (std::size_t i = 0; i < DoorsAnimation.size(); ++i)
        if (const ClipPlayer* d = DoorsAnimation[i].get())
            for (const char* clip : {"Open", "Close"})
                if (!HasClip(*d, clip))
                    w.Warn("DoorsAnimation[" + std::to_string(i) + "]",
                           std::string("no clip \"") + clip + "\": that door does not move for it");
    // Equal times pass. With start at 5 and finalize at 2, the stop runs first, and the effects
    // begun at 5 are not stopped by that entry's sequences.
    if (TimeToFinalize < TimeToStart || TimeToOpenDoors < TimeToFinalize)
        w.Warn("TimeToFinalize",
               "the times are not in order start <= finalize <= open: steps run in time order");
}

} // namespace kestrin
