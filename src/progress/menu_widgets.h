#pragma once
// Menu widgets: caption colours and the interface sound of the selected control, a generic control sound, an
// information panel behind a typed text, and the game's web pages.
#include "platform/audio.h"
#include "platform/engine.h"

#include <string>

namespace kestrin {

class Button;
class Dropdown;
class InputField;
class Text;

class DropdownDynamic : public Component {
    KESTRIN_COMPONENT(DropdownDynamic)
  public:
    Ref<Dropdown> Drop;
    Ref<Text> DropTextActive;
    Color Selecting{0, 0, 0, 1};
    Color Desdeleting{1, 1, 1, 1};
    Ref<AudioSource> SourceUI;
    Asset<AudioClip> SelectAndPass;

    void Awake() override;
    void Selected();
    void Deselected();
    void OnSelect() override { Selected(); }
    void OnDeselect() override { Deselected(); }
};

class SelectedButtonsDynamic : public Component {
    KESTRIN_COMPONENT(SelectedButtonsDynamic)
  public:
    Ref<Button> Boton;
    bool StartInSelected = false;
    Ref<Text> BotonText;
    Color NormalColor{1, 1, 1, 1};
    Color SelectedColor{0, 0, 0, 1};
    Ref<AudioSource> SourceUI;
    Asset<AudioClip> SelectAndPass;

    void Awake() override;
    void OnEnable() override;
    void Selected();
    void Deselected();
    void OnSelect() override { Selected(); }
    void OnDeselect() override { Deselected(); }

  private:
    void SelectBoton();
    // Set by creation: the enabling that follows it at once must not select a second time.
    bool selectedOnCreation_ = false;
};

class GenericButtonSound : public Component {
    KESTRIN_COMPONENT(GenericButtonSound)
  public:
    Ref<AudioSource> SourceUI;
    Asset<AudioClip> SelectAndPass;
    void Awake() override;
    void SetSound();
};

class InfoManager : public Component {
    KESTRIN_COMPONENT(InfoManager)
  public:
    Ref<InputField> Field;
    std::string Password;
    Ref<GameObject> Info;
    Ref<GameObject> Error;
    void ShowInfo();
    void Validate(LevelWarnings& w) const override;
};

class DropSocialMedia : public Component {
    KESTRIN_COMPONENT(DropSocialMedia)
  public:
    Ref<Dropdown> Drop;
    std::string SocialPage = "https://kestrin.example/community";
    std::string VideoChannel = "https://kestrin.example/videos";
    std::string PhotoProfile = "https://kestrin.example/gallery";
    void Show();
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
