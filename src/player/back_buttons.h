#pragma once
// Panel switches on input buttons: the plain back button on "Cancel", and the one whose button follows the
// device profile it was created under.
#include "platform/engine.h"

#include <string>
#include <vector>

namespace kestrin {

class BackButton : public Component {
    KESTRIN_COMPONENT(BackButton)
  public:
    Ref<GameObject> Desactive;
    Ref<GameObject> Active;

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class BackButtonAlternate : public Component {
    KESTRIN_COMPONENT(BackButtonAlternate)
  public:
    enum class Configuration { Android = 0, Windows = 1, OnlyBack = 2 };

    Configuration Config = Configuration::Android;
    std::string ButtonAndroid = "PauseAndroid";
    std::string ButtonWindows = "PauseWindows";
    std::string BackButton = "Back";
    std::string Result;
    std::vector<Ref<GameObject>> Desactive;
    std::vector<Ref<GameObject>> Active;

    void Awake() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

    void Apply();
};
KESTRIN_ENUM(BackButtonAlternate::Configuration, Android, Windows, OnlyBack)

} // namespace kestrin
