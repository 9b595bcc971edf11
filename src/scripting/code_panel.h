#pragma once
// Puzzles: an on-screen code panel, the collector on the player body, and the gate that opens once enough
// items are collected.
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "scripting/object_lists.h"

#include <string>
#include <vector>

namespace kestrin {

// The panel's buttons are bound to Action and Skip in the level data.
class CodeActivationObject : public Component {
    KESTRIN_COMPONENT(CodeActivationObject)
  public:
    std::string Password;
    Ref<InputField> PasswordField;
    Ref<GameObject> SyntaxCorrect;
    Ref<GameObject> SyntaxError;
    ObjectList ForActive;
    ObjectList ForDesactive;

    void Action();
    void Skip();
    void Validate(LevelWarnings& w) const override;

  private:
    void Open();
};

class Recolector : public Component {
    KESTRIN_COMPONENT(Recolector)
  public:
    int ValorActual = 0;
    int Costo = 0;
    std::vector<Ref<Image>> Sprites;
    Color NotFound{0, 0, 0, 1};
    Color YesFound{1, 1, 1, 1};

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class Checador : public Component {
    KESTRIN_COMPONENT(Checador)
  public:
    ObjectList ToActive;
    ObjectList ToDesactive;

    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
