/*
 * Rebuilds the active level from disk while the game runs and puts the player back where they
 * stood. DesignerLoop::AfterFrame decides once a frame whether a key or a changed file asks for
 * it. ReloadLevel then records the pose, has the scene manager rebuild the scene, and queues
 * PutPlayerPose for after the new scene's starts. The pose has to be taken before the rebuild,
 * while the running scene is still the one being read.
 */
#include "designer_loop.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "player/mouse_look.h"

namespace kestrin {

namespace {

// The walk starts at the parent, so a camera on the player object itself does not ride on it and
// is kept by its world pose.
bool Rides(const Transform& t, const Transform& on) {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (p == &on) return true;
    return false;
}

constexpr float kErrorSeconds = 10, kDoneSeconds = 2;

} // namespace

PlayerPose TakePlayerPose(Engine& engine) {
    PlayerPose p;
    GameObject* player = engine.FindWithTag("Player");
    if (player) {
        p.player = true;
        p.position = player->transform().position();
        p.rotation = player->transform().rotation();
    }
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        p.camera = true;
        p.cameraOnPlayer = player && Rides(t, player->transform());
        p.cameraPosition = p.cameraOnPlayer ? t.localPosition() : t.position();
        p.cameraRotation = p.cameraOnPlayer ? t.localRotation() : t.rotation();
        if (auto* look = cam->gameObject().GetComponent<MouseLook>()) {
            p.look = true;
            p.pitch = look->XRotation;
        }
    }
    return p;
}

void PutPlayerPose(Engine& engine, const PlayerPose& p) {
    // The player is looked up again by tag, since the pose was taken from the scene before the
    // reload.
    GameObject* player = p.player ? engine.FindWithTag("Player") : nullptr;
    if (player) {
        player->transform().SetPositionAndRotation(p.position, p.rotation);
        // The character body keeps its own copy of the position.
        if (auto* body = player->GetComponent<CharacterBody>()) body->Teleport(p.position);
    }
    Camera* cam = p.camera ? Camera::main() : nullptr;
    if (!cam) return;
    Transform& t = cam->transform();
    // If the camera rode on the player before and no longer does, neither branch runs: a local
    // pose would be wrong as a world pose, so the camera stays where the new level puts it.
    if (p.cameraOnPlayer && player && Rides(t, player->transform())) {
        t.SetLocalPosition(p.cameraPosition);
        t.SetLocalRotation(p.cameraRotation);
    } else if (!p.cameraOnPlayer) {
        t.SetPositionAndRotation(p.cameraPosition, p.cameraRotation);
    }
    if (auto* look = cam->gameObject().GetComponent<MouseLook>(); look && p.look) look->XRotation = p.pitch;
}

bool ReloadLevel(Engine& engine, std::string* error) {
    SceneManager& scenes = engine.scenes();
    // A copy, because the name is still needed for the messages after ReloadActive has run.
    const std::string name = scenes.activeSceneName();
    PlayerPose pose = TakePlayerPose(engine);
    std::string err;
    if (!scenes.ReloadActive(&err)) {
        engine.LogWarning("reload of " + name + " failed; the running scene stays: " + err);
        engine.ui().ShowNotice("Reload failed, the running scene stays:\n" + err, kErrorSeconds, true);
        if (error) *error = err;
        return false;
    }
    Engine* e = &engine;
    // The function returns before this runs, so the pose is captured by value; the engine must
    // still exist by then.
    engine.AfterNextStarts([e, pose] { PutPlayerPose(*e, pose); });
    engine.ui().ShowNotice("Reloaded " + name, kDoneSeconds);
    return true;
}

DesignerLoop::DesignerLoop(Engine& engine, const Options& o, bool notifications)
    : engine_(engine), windowed_(o.mode == RunMode::Windowed), freeCamera_(engine) {
    if (o.watch) watch_ = std::make_unique<FileWatch>(notifications);
    if (o.freeCamera) freeCamera_.SetOn(true);
}

void DesignerLoop::AfterFrame(double now) {
    freeCamera_.HandleKeys();
    SceneManager& scenes = engine_.scenes();
    if (watch_ && watched_ != scenes.activations()) {
        // A new scene (the game's own load, or a reload with other fragments): its files from now on.
        watched_ = scenes.activations();
        watch_->Watch(scenes.activeSceneFiles(), now);
    }
    // A person presses F5; a script does not reload from disk.
    bool reload = windowed_ && engine_.input().DeviceKeyDown("f5");
    // Changed is asked even when F5 was pressed, and both in one frame make a single reload.
    if (watch_ && watch_->Changed(now)) reload = true;
    if (reload) ReloadLevel(engine_);
}

} // namespace kestrin
