#pragma once
// The decontamination chamber: every entry schedules its own start, finalization and door steps, timed from
// that entry; leaving closes the doors.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scripting/object_lists.h"

#include <vector>

namespace kestrin {

class Descontaminator : public Component {
    KESTRIN_COMPONENT(Descontaminator)
  public:
    // Stored level data holds these numbers; the two tables name entry and start in opposite order.
    enum class Actions : int { InTriggerEntry = 0, SatartProcess = 1, Finalization = 2, InOpenDoor = 3 };
    enum class InterDesactivationExtras : int { OnStart = 0, OnTrigger = 1, OnFinalize = 2, OnOpenDoor = 3 };

    Ref<AudioSource> Voice;
    Ref<AudioSource> CleanAudio;
    std::vector<Ref<ParticleSystem>> Particles;
    float TimeToStart = 0;
    float TimeToFinalize = 0;
    float TimeToOpenDoors = 0;
    std::vector<Ref<ClipPlayer>> DoorsAnimation;
    std::vector<Ref<AudioSource>> AudioExtraWhenFinalize;
    Actions Acciones = Actions::SatartProcess;
    InterDesactivationExtras DesactivationExtras = InterDesactivationExtras::OnOpenDoor;
    ObjectList Extras;

    Sequence Startting();
    Sequence Finalize();
    Sequence OpenDoor();

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

  private:
    void PlayDoors(const char* clip) const;
};

KESTRIN_ENUM(Descontaminator::Actions, InTriggerEntry, SatartProcess, Finalization, InOpenDoor)
KESTRIN_ENUM(Descontaminator::InterDesactivationExtras, OnStart, OnTrigger, OnFinalize, OnOpenDoor)

} // namespace kestrin
