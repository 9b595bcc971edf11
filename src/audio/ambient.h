#pragma once
// Sound placed by level data: ambient trigger volumes that follow a stored volume, timed sound cues,
// low-pass filters put on sources at the start, and a random sound each time an object is enabled.
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <string>
#include <vector>

namespace kestrin {

class TriggerAmbient : public Component {
    KESTRIN_COMPONENT(TriggerAmbient)
  public:
    struct GizmoSource {
        KESTRIN_RECORD(GizmoSource)
        Color ColorGizmo{1, 0.6f, 0, 0.2f};
    };

    std::string TagTo = "Player";
    bool IsIn = false;
    std::string Keys = "FX";
    std::vector<Ref<AudioSource>> Source;
    float Volume = 0;
    float Out = 0;
    float Speed = 0.05f; // fraction of the gap closed per frame, not per second
    GizmoSource m_GizmoSources;

    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

  private:
    bool warnedStored_ = false;
};

class AudioShot : public Component {
    KESTRIN_COMPONENT(AudioShot)
  public:
    Asset<AudioClip> clip;
    std::vector<float> timers{10, 20, 30, 40, 50, 60, 70};

    void Shot();
    float period() const { return period_; }

    void Start() override;
    void Validate(LevelWarnings& w) const override;

  private:
    Ref<AudioSource> source_;
    float period_ = 0;
};

class SetLowPassFilter : public Component {
    KESTRIN_COMPONENT(SetLowPassFilter)
  public:
    float mainCutoffFrecuency = 500;
    std::vector<Ref<AudioSource>> Sources;

    void AddLowPass();

    void Start() override { AddLowPass(); }
    void Validate(LevelWarnings& w) const override;
};

class RandomSoundEnable : public Component {
    KESTRIN_COMPONENT(RandomSoundEnable)
  public:
    Ref<AudioSource> source;
    std::vector<Asset<AudioClip>> clips;

    void OnEnable() override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
