/*
 * Ends the game for the body that carries GameOver and moves the camera that carries GameOverLook.
 * SetGameOver silences the sound sources, shows the black screen and stops the player's movement,
 * while GameOverLook waits in Update until its state is GameOver and then eases toward the anchor
 * frame by frame.
 */
#include "characters/game_over.h"

#include "platform/audio.h"
#include "platform/level.h"
#include "platform/physics.h"
#include "player/player_controller.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE(GameOver, "", ({KESTRIN_FIELD(GameOver, BlackScreen), KESTRIN_FIELD(GameOver, CanAdd)}),
                 ({KESTRIN_OP(GameOver, SetGameOver)}))
KESTRIN_DESCRIBE(GameOverLook, "",
                 ({KESTRIN_FIELD(GameOverLook, state), KESTRIN_FIELD(GameOverLook, headTransform),
                   KESTRIN_FIELD(GameOverLook, posTransform)}),
                 ({KESTRIN_OP(GameOverLook, FaceTarget), KESTRIN_OP(GameOverLook, GameOverCinematic)}))

void GameOver::SetGameOver() {
    Engine& e = Engine::Get();
    // CanAdd is cleared below, so a repeated call adds no second reverb zone, though the other
    // steps run again.
    if (CanAdd) {
        // Built with its preset before it joins the object, so that it comes on as a psychotic zone.
        auto zone = std::make_shared<AudioReverbZone>();
        zone->reverbPreset = AudioReverbPreset::Psychotic;
        gameObject().AddComponentShared(zone);
    }
    for (AudioSource* s : e.FindObjectsOfType<AudioSource>())
        s->SetEnabled(false);
    if (GameObject* b = BlackScreen.get()) b->SetActive(true);
    CanAdd = false;
    if (auto* pc = GetComponent<PlayerController>()) pc->SetEnabled(false);
    if (auto* body = GetComponent<CharacterBody>()) body->SetEnabled(false);
    if (e.tracing()) Debug::Log("game over: " + gameObject().name + " can no longer move");
}

void GameOver::OnTriggerEnter(Collider& other) {
    if (other.CompareTag("Hit")) SetGameOver();
}

void GameOver::Validate(LevelWarnings& w) const {
    if (!BlackScreen) w.Empty("BlackScreen", "the game ends without a black screen");
}

void GameOverLook::Update() {
    if (state == CameraState::GameOver) FaceTarget();
}

void GameOverLook::FaceTarget() {
    Transform* head = headTransform.get();
    Transform* anchor = posTransform.get();
    // Both transforms are needed; with either missing the camera stays as it is, even in the
    // GameOver state.
    if (!head || !anchor) return;
    Transform& t = transform();
    Vector3 n = Normalized(t.position() - head->position());
    // The vertical part keeps the sign of camera minus head: a camera below the head tilts down.
    Quaternion look = LookRotation(Vector3(-n.x, n.y, -n.z), Vector3(0, 1, 0));
    // A frame of 0.02 s gives 0.1; from 0.2 s on the cap of 1 lands exactly on the goal instead of
    // passing it.
    float k = std::min(1.0f, 5.0f * Time::deltaTime());
    t.SetRotation(Slerp(t.rotation(), look, k));
    t.SetPosition(Fade(t.position(), anchor->position(), k));
}

void GameOverLook::GameOverCinematic() { state = CameraState::GameOver; }

} // namespace kestrin
