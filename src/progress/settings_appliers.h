#pragma once
// Settings appliers: every frame each reads its key and imposes the stored choice on the engine or on scene
// objects, so a choice made in the menu holds from the first frame of any scene with the applier.
#include "platform/engine.h"
#include "progress/pref_keys.h"

#include <string>
#include <vector>

namespace kestrin {

class Text;

class GetGraphics : public Component {
    KESTRIN_COMPONENT(GetGraphics)
  public:
    std::string Key = prefkeys::kGraphics;
    int Valor = 0;
    void Update() override;
};

class GetShadows : public Component {
    KESTRIN_COMPONENT(GetShadows)
  public:
    std::string Key = prefkeys::kShadows;
    int Valor = 0;
    void Update() override;
};

class GetPost : public Component {
    KESTRIN_COMPONENT(GetPost)
  public:
    std::string Key = prefkeys::kPost;
    int Valor = 0;
    std::vector<Ref<Component>> PostScripts;
    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class GetHud : public Component {
    KESTRIN_COMPONENT(GetHud)
  public:
    Ref<GameObject> Hud;
    std::string Key = prefkeys::kHud;
    int Valor = 0;
    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

// Drives the application's frame-rate target (Application::targetFrameRate).
class GetFrames : public Component {
    KESTRIN_COMPONENT(GetFrames)
  public:
    std::string Key = prefkeys::kFps;
    int Valor = 0;
    int Frames = 0;
    void Update() override;
};

class GetIdioma : public Component {
    KESTRIN_COMPONENT(GetIdioma)
  public:
    Ref<Text> Texto;
    std::string Key = prefkeys::kIdioma;
    int Valor = 0;
    std::string Ing;
    std::string Esp;
    std::string Chin;
    std::string Rus;
    std::string Jap;
    void Awake() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class GetAudioVolume : public Component {
    KESTRIN_COMPONENT(GetAudioVolume)
  public:
    std::string Tags;
    std::string Key;
    float Valor = 0;
    std::vector<Ref<GameObject>> Audios;
    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
