#pragma once
// Game over: the player body's end of play, and the camera turned toward the attacker's head.
#include "platform/engine.h"

namespace kestrin {

class GameOver : public Component {
    KESTRIN_COMPONENT(GameOver)
  public:
    Ref<GameObject> BlackScreen;
    bool CanAdd = true;

    void SetGameOver();
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class GameOverLook : public Component {
    KESTRIN_COMPONENT(GameOverLook)
  public:
    enum class CameraState { InGame = 0, GameOver = 1 };

    CameraState state = CameraState::InGame;
    Ref<Transform> headTransform;
    Ref<Transform> posTransform;

    void Update() override;
    void FaceTarget();
    void GameOverCinematic();
};
KESTRIN_ENUM(GameOverLook::CameraState, InGame, GameOver)

} // namespace kestrin
