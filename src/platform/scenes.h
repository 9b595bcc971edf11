#pragma once
// Scenes: the catalogue of level files, loads at the end of the frame, and background loads whose parsing and
// building run off the frame thread (only the frame thread touches live objects).
#include "platform/object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrin {

class Engine;
struct BuiltScene;

class AsyncOperation {
  public:
    // 0 to 0.9 while building; 0.9 while waiting for activation; done once the scene is active. In the frame
    // that started the load it reads 0, whatever the build thread has done meanwhile, so what a component
    // sees never depends on the thread's speed.
    float progress() const;
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return scene_; }
    bool failed() const { return failed_; }

  private:
    friend class SceneManager;
    std::atomic<float> progress_{0};
    std::atomic<bool> built_{false};
    bool done_ = false;
    bool failed_ = false;
    std::string scene_;
    std::string error_;
    std::shared_ptr<BuiltScene> result_;
    std::thread worker_;
    // Loads of a run at a fixed frame time, counted in frames (see SceneManager::HoldBackgroundLoads).
    bool held_ = false;
    long holdFor_ = 0, heldFrames_ = 0;
    bool taken_ = false; // the build was waited for at a frame's start
    float shown_ = 0;
    std::uint64_t startFrame_ = 0;
    const Engine* engine_ = nullptr; // whose frame count tells the frame the load began in
};

class SceneManager {
  public:
    explicit SceneManager(Engine& e);
    ~SceneManager();

    // Reads tags.json, input.json and the asset manifests of the content folder.
    void LoadProjectSettings();
    // What the last LoadProjectSettings could not read (each also logged as a warning), for the content
    // check.
    const std::vector<std::string>& settingsProblems() const { return settingsProblems_; }

    // The catalogue: a name with a path separator, "..", or no level file is refused with a message.
    bool Resolve(const std::string& name, std::string& path, std::string* error) const;
    std::vector<std::string> Catalogue() const;
    // The scene names of a content folder, sorted: the stems of scenes/*.json.
    static std::vector<std::string> CatalogueOf(const std::string& contentDir);

    // Loads now (for start-up and tests); on failure the current scene stays and error says why.
    bool LoadNow(const std::string& nameOrPath, std::string* error, bool isPath = false);
    // Requests a load at the end of this frame.
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    const std::string& activeSceneName() const { return active_; }
    // The active scene's level file and every file its build read (the file, then its fragments), and a
    // number that changes whenever a scene becomes active, for those who watch the files.
    const std::string& activeScenePath() const { return activePath_; }
    const std::vector<std::string>& activeSceneFiles() const { return activeFiles_; }
    std::uint64_t activations() const { return activations_; }
    // Builds the active scene again from its file and, when that succeeds, makes it active in place of the
    // running one; a surviving object with the id of one of the new objects ends with the old scene, so a
    // reload never doubles it. On failure the running scene stays as it is and error says why.
    bool ReloadActive(std::string* error);
    const std::string& lastError() const { return lastError_; }
    // A headless run at a fixed frame time goes faster than real time: it waits here for background builds so
    // that a load takes the same frames in every run.
    void WaitForBackgroundBuilds();
    // For runs at a fixed frame time (offscreen, headless), from the next load on: a build counts as done
    // only once waited for at a frame's start, never when the thread happens to finish, and reports 0 until
    // then. With frames > 0 a load is held that many frames instead, its progress rising evenly to 0.9 at the
    // end of each; it reads 0.9 (not done) in the frame after the last and waits there for activation like
    // any load, becoming active at the end of the first frame that allows it.
    void HoldBackgroundLoads(long frames);
    // A run that follows the clock (a window) and is recorded: at each frame's start, what the build threads
    // have done so far counts for the whole frame, and the returned states (progress, 1 for built) are what
    // a replay imposes in the same frames with ImposeBackgroundBuilds. Loads held for --load-frames are
    // left out of both.
    std::vector<float> SampleBackgroundBuilds();
    std::vector<float> BackgroundBuildStates() const;
    void ImposeBackgroundBuilds(const std::vector<float>& states);
    void EndOfFrame();

  private:
    // ends: survivors that end with the old scene as well (a reload's).
    void Activate(BuiltScene& s, const std::function<bool(const GameObject&)>& ends = {});
    bool Built(AsyncOperation& op);
    Engine& engine_;
    bool holdLoads_ = false;
    long holdFrames_ = 0;
    std::string active_;
    std::string activePath_;
    std::vector<std::string> activeFiles_;
    std::uint64_t activations_ = 0;
    std::string pending_;
    bool hasPending_ = false;
    std::string lastError_;
    std::vector<std::string> settingsProblems_;
    std::vector<std::shared_ptr<AsyncOperation>> async_;
};

namespace SceneManagement {
void LoadScene(const std::string& name);
std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
const std::string& ActiveSceneName();
} // namespace SceneManagement

} // namespace kestrin
