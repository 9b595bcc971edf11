#pragma once
// What a level designer uses while the game runs: F5 reloads the level from disk (--watch: on every saved
// change to it or a fragment it includes), keeping the running scene when the new files fail; Shift+F3 (or
// --free-camera) flies a free camera.
#include "file_watch.h"
#include "free_camera.h"
#include "options.h"
#include "platform/engine.h"
#include "platform/math.h"

#include <memory>
#include <string>

namespace kestrin {

// Where the player stood and looked: the "Player"-tagged object's pose and the main camera's look.
struct PlayerPose {
    bool player = false, camera = false, look = false;
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    // The camera's local pose when it rides on the player, else its world pose.
    bool cameraOnPlayer = false;
    Vector3 cameraPosition{0};
    Quaternion cameraRotation{1, 0, 0, 0};
    float pitch = 0; // the look's own pitch, which it writes into the camera every frame
};
PlayerPose TakePlayerPose(Engine& engine);
void PutPlayerPose(Engine& engine, const PlayerPose& pose);

// Builds the active scene again from its files. On success it becomes the scene, and the player is put back
// where they stood once the new scene's first steps have run (a checkpoint would move them otherwise). On
// failure the running scene stays, and the error goes to the log and over the picture.
bool ReloadLevel(Engine& engine, std::string* error = nullptr);

class DesignerLoop {
  public:
    // `notifications` false watches by modification times alone (tests of that path).
    DesignerLoop(Engine& engine, const Options& o, bool notifications = true);
    // After each frame, with the seconds of a steady clock.
    void AfterFrame(double now);
    FreeCamera& freeCamera() { return freeCamera_; }
    const FileWatch* watch() const { return watch_.get(); }

  private:
    Engine& engine_;
    bool windowed_;
    FreeCamera freeCamera_;
    std::unique_ptr<FileWatch> watch_;
    std::uint64_t watched_ = 0; // the scene activation whose files are watched
};

} // namespace kestrin
