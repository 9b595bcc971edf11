/*
 * Declares three components built alike: a flag picks one of two limits, and Update eases a value
 * toward it. The ambience and the suppressor have their flags switched by paired calls, while the
 * box zone sets its own from trigger events and makes those calls on the other two. The defaults
 * let a level open with the ambience on, the muffling off and the zones at rest.
 */
#pragma once
// Background sound of a level: the global ambience, box-shaped audio zones and the mixer low-pass suppressor.
// None of them starts or stops playback; they only move volumes and the "LowpassInterior" cutoff.
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <cstdint>
#include <vector>

namespace kestrin {

class GlobalAtmosphere : public Component {
    KESTRIN_COMPONENT(GlobalAtmosphere)
  public:
    float maxVolume = 1;
    float minVolume = 0;

    void StartAtmosphere() { playAtmosphere_ = true; }
    void StopAtmosphere() { playAtmosphere_ = false; }
    bool playAtmosphere() const { return playAtmosphere_; }

    void Awake() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    Ref<AudioSource> source_;
    // True from the start, so the ambience heads for maxVolume until something calls
    // StopAtmosphere.
    bool playAtmosphere_ = true;
};

class AudioSupressor : public Component {
    KESTRIN_COMPONENT(AudioSupressor)
  public:
    // Picked per zone: None leaves the muffling alone, Supress ties it to the player's entry and
    // exit.
    enum class Supressor : std::int32_t { None = 0, Supress = 1 };

    std::vector<Asset<AudioMixer>> audioMixers;
    float maxLowpass = 22000;
    float minLowpass = 1000;
    // The live cutoff rather than a limit; it starts at the open end, so nothing is muffled at
    // first.
    float currentLowpass = 22000;

    void Supress();
    void Normal();
    bool isSupressing() const { return supress_; }

    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    bool supress_ = false;
};
KESTRIN_ENUM(AudioSupressor::Supressor, None, Supress)

class AudioBoxZone : public Component {
    KESTRIN_COMPONENT(AudioBoxZone)
  public:
    Color gizmoColor{1, 0.5f, 0, 0.5f};
    float maxVolume = 1;
    float minVolume = 0;
    AudioSupressor::Supressor supressMode = AudioSupressor::Supressor::None;
    bool autoRename = true; // editor only

    bool isIn() const { return isIn_; }
    // Can be null, so callers have to test it.
    AudioSource* source() const { return source_.get(); }

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

  private:
    Ref<BoxCollider> bCollider_;
    Ref<AudioSource> source_;
    Ref<GlobalAtmosphere> atmosphere_;
    bool isIn_ = false;
};

} // namespace kestrin
