#pragma once
// Staged moments: a volume that swaps gameplay objects for cinematic ones for a while, a timeline started
// with the level, and a volume that drives an animation parameter while tagged bodies pass through it.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "scripting/object_lists.h"

#include <string>

namespace kestrin {

class Cinematics : public Component {
    KESTRIN_COMPONENT(Cinematics)
  public:
    std::string TagTo = "Player";
    float CinematicTime = 0;
    ObjectList ToCinema;
    ObjectList Gameplay;
    bool UseInStart = false;
    Color GC{0, 0.5f, 0.5f, 0.5f};

    // Ends the cinematic after CinematicTime and removes the volume, so it plays once per level load.
    Sequence Reactive();

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

// Plays an authored timeline as soon as the level starts.
class HoldToCinema : public Component {
    KESTRIN_COMPONENT(HoldToCinema)
  public:
    Ref<TimelinePlayer> Director;

    void Start() override;
    void Validate(LevelWarnings& w) const override;
};

class CallAnimationScriptTrigger : public Component {
    KESTRIN_COMPONENT(CallAnimationScriptTrigger)
  public:
    // Editor marker settings; kept so level data round-trips.
    struct Graficas {
        KESTRIN_RECORD(Graficas)
        Color Coolor{1, 0, 0, 0.5f};
        bool Scale3D = true;
    };
    struct RecursosDeSonido {
        KESTRIN_RECORD(RecursosDeSonido)
        bool UseSound = false;
        Ref<AudioSource> Source;
        Asset<AudioClip> ClipIn;
        Asset<AudioClip> ClipOut;
    };

    Ref<Animator> Anim;
    std::string Attach;
    std::string TagTo; // empty matches no body
    Graficas AreaGizmo;
    RecursosDeSonido Sonido;

    void Active();
    void Out();

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

  private:
    // How many of the three tag tests the body passes; each passing test acts once.
    int Matches(const Collider& other) const;
    void SetParameter(bool value, const Asset<AudioClip>& clip);
};

} // namespace kestrin
