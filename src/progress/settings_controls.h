#pragma once
// Settings controls: each sits on a dropdown or slider of the settings menu, shows the stored choice when
// created and stores the new choice when the player changes it (Setting is bound to the control's
// value-changed notification).
#include "platform/engine.h"
#include "progress/pref_keys.h"

#include <string>

namespace kestrin {

class Dropdown;
class Slider;

class SaveGrapchis : public Component {
    KESTRIN_COMPONENT(SaveGrapchis)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kGraphics;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SaveShadows : public Component {
    KESTRIN_COMPONENT(SaveShadows)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kShadows;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SavePost : public Component {
    KESTRIN_COMPONENT(SavePost)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kPost;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SaveHud : public Component {
    KESTRIN_COMPONENT(SaveHud)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kHud;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SaveFrames : public Component {
    KESTRIN_COMPONENT(SaveFrames)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kFps;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SaveIdioma : public Component {
    KESTRIN_COMPONENT(SaveIdioma)
  public:
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kIdioma;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

// Gamepad style: also shows the Xbox or the PlayStation 4 gamepad object.
class SettingGui : public Component {
    KESTRIN_COMPONENT(SettingGui)
  public:
    Ref<GameObject> Xbox;
    Ref<GameObject> Ps4;
    Ref<Dropdown> Drop;
    std::string Key = prefkeys::kGui;
    int Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;

  private:
    // Sets the two gamepad objects for a style; false for a value that is no style.
    bool ShowPads(int style);
};

class SaveAudio : public Component {
    KESTRIN_COMPONENT(SaveAudio)
  public:
    Ref<Slider> Slid;
    std::string Key;
    float Valor = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

class SaveSensPad : public Component {
    KESTRIN_COMPONENT(SaveSensPad)
  public:
    Ref<Slider> Slid;
    std::string Key;
    float Valor = 0;
    float ValorPorDefecto = 0;
    void Awake() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
