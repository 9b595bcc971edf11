#pragma once
// Saved progress: the checkpoint pose of the player body, the scene to resume, the new-game key list and the
// progress flag that shows or hides an object when a scene starts.
#include "platform/engine.h"
#include "progress/pref_keys.h"

#include <string>
#include <vector>

namespace kestrin {

class CheckPoint : public Component {
    KESTRIN_COMPONENT(CheckPoint)
  public:
    struct Posicion {
        KESTRIN_RECORD(Posicion)
      public:
        Vector3 Pos{0};
        std::string KPX = prefkeys::kPosX;
        std::string KPY = prefkeys::kPosY;
        std::string KPZ = prefkeys::kPosZ;
        float VPX = 0;
        float VPY = 0;
        float VPZ = 0;
    };
    struct Rotacion {
        KESTRIN_RECORD(Rotacion)
      public:
        Quaternion Rot{0, 0, 0, 0};
        std::string KRX = prefkeys::kRotX;
        std::string KRY = prefkeys::kRotY;
        std::string KRZ = prefkeys::kRotZ;
        std::string KRW = prefkeys::kRotW;
        float VRX = 0;
        float VRY = 0;
        float VRZ = 0;
        float VRW = 0;
    };

    Ref<GameObject> ScreenSave;
    Posicion Ubicacion;
    Rotacion Rotar;

    void Guardar();
    void SetScreen();
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;

  private:
    void MoveBody(const Vector3& p, const Quaternion& q);
};

class SaveGame : public Component {
    KESTRIN_COMPONENT(SaveGame)
  public:
    std::string Key = prefkeys::kScene;
    void Start() override;
    void Validate(LevelWarnings& w) const override;
};

class NewGameDeletePrefs : public Component {
    KESTRIN_COMPONENT(NewGameDeletePrefs)
  public:
    std::vector<std::string> Keys;
    void NewGame();
    void Validate(LevelWarnings& w) const override;
};

class ActiveByConditionIfSaveKey : public Component {
    KESTRIN_COMPONENT(ActiveByConditionIfSaveKey)
  public:
    std::string Key = prefkeys::kTargetting;
    int Valor = 0;
    Ref<GameObject> Target;
    void Awake() override;
    void Validate(LevelWarnings& w) const override;
};

// Editor marker of a checkpoint volume; nothing at run time.
class SaveGizmo : public Component {
    KESTRIN_COMPONENT(SaveGizmo)
  public:
    Color ColorDe{0, 1, 0, 0.5f};
    bool ShowIcon3D = true;
};

} // namespace kestrin
