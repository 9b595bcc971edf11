/*
 * Turns scene names into built scenes and swaps them into the engine. A name is resolved to a file
 * in the content folder, BuildSceneFromFile fills a BuiltScene from it, and Activate ends the old
 * objects and adds the new. LoadNow and ReloadActive do this within the call, LoadScene leaves a
 * name for EndOfFrame, and LoadSceneAsync builds on a worker thread whose result EndOfFrame
 * activates. Held loads show progress by counted frames or by sampled states instead of the
 * worker's real timing, so a recorded run can be repeated.
 */
#include "platform/scenes.h"

#include "platform/engine.h"
#include "platform/render.h"

#include "platform/input.h"
#include "platform/json_util.h"
#include "platform/level.h"
#include "platform/navigation.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace kestrin {

namespace fs = std::filesystem;

SceneManager::SceneManager(Engine& e) : engine_(e) {}

// Workers write through raw pointers into their operations, and destroying a std::thread that is
// still joinable ends the program, so each is joined first.
SceneManager::~SceneManager() {
    for (auto& a : async_)
        if (a->worker_.joinable()) a->worker_.join();
}

void SceneManager::LoadProjectSettings() {
    const std::string& dir = engine_.config().contentDir;
    RegisterEngineAssets(dir);
    std::string err;
    settingsProblems_.clear();
    // Messages name the settings files as they sit in the content folder.
    auto shown = [&](const std::string& e) {
        // Only a prefix at the very start is cut: with dir "content", "content/tags.json: bad"
        // becomes "tags.json: bad".
        settingsProblems_.push_back(e.rfind(dir + "/", 0) == 0 ? e.substr(dir.size() + 1) : e);
        return settingsProblems_.back();
    };
    if (auto j = jsonutil::ReadFile(dir + "/tags.json", &err, dir)) {
        std::vector<std::string> tags;
        // Takes either {"tags": [...]} or a bare array. An object without "tags" is no array, so
        // it declares an empty list; entries that are not strings are skipped.
        const auto& list = j->is_object() && j->contains("tags") ? (*j)["tags"] : *j;
        if (list.is_array())
            for (auto& t : list)
                if (t.is_string()) tags.push_back(t);
        engine_.DeclareTags(tags);
    } else {
        engine_.LogWarning(shown(err));
    }
    // The three reads share err, so it is emptied between them lest one file's message be reported
    // for the next.
    err.clear();
    // The input settings are read only from inside the content folder, as every content file is.
    std::string inputPath = dir + "/input.json";
    if (!jsonutil::ResolvesInside(inputPath, dir))
        engine_.LogWarning(
            shown("input.json: missing, or leads outside the content folder; no input bindings"));
    else if (!engine_.input().LoadSettings(inputPath, &err))
        engine_.LogWarning(shown(err));
    err.clear();
    engine_.render().contentDir = dir;
    std::vector<std::string> budgetWarnings;
    if (!engine_.render().LoadQuality(dir + "/quality.json", &err, &budgetWarnings))
        engine_.LogWarning(shown(err));
    for (const std::string& m : budgetWarnings)
        engine_.LogWarning(shown(m));
}

// Writes path only on success; error may be null. The name is checked before it is joined to the
// folder, so "cellar" gives scenes/cellar.json, while "a/b" and even "a..b" are refused.
bool SceneManager::Resolve(const std::string& name, std::string& path, std::string* error) const {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
        if (error)
            *error = "refused scene name \"" + name + "\": a scene name has no path separator and no \"..\"";
        return false;
    }
    std::string p = engine_.config().contentDir + "/scenes/" + name + ".json";
    std::error_code ec;
    // With the error_code overload, a file that cannot be examined counts as absent instead of
    // throwing.
    if (!fs::is_regular_file(p, ec)) {
        if (error) {
            std::string names;
            for (const std::string& n : Catalogue())
                names += (names.empty() ? "" : ", ") + n;
            *error = "no scene \"" + name + "\" in the catalogue (scenes/" + name +
                     ".json does not exist in the content folder); the scenes are: " +
                     (names.empty() ? std::string("none") : names);
        }
        return false;
    }
    // A link among the scenes may not lead out of the content folder.
    if (!jsonutil::ResolvesInside(p, engine_.config().contentDir)) {
        if (error) *error = "refused scene \"" + name + "\": " + p + " leads outside the content folder";
        return false;
    }
    path = p;
    return true;
}

std::vector<std::string> SceneManager::Catalogue() const { return CatalogueOf(engine_.config().contentDir); }

std::vector<std::string> SceneManager::CatalogueOf(const std::string& contentDir) {
    std::vector<std::string> out;
    std::error_code ec;
    // A missing scenes folder sets ec and yields no entries, so the catalogue is empty. Directory
    // order is unspecified, hence the sort below.
    for (auto& e : fs::directory_iterator(contentDir + "/scenes", ec))
        if (e.path().extension() == ".json" && e.is_regular_file(ec)) out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The one place where scenes change. The old objects end first, then the name, files and settings
// are replaced, and the new objects join last, so whatever runs as they join reads the new scene's
// state. An undeclared tag only adds a warning; its object still joins.
void SceneManager::Activate(BuiltScene& s, const std::function<bool(const GameObject&)>& ends) {
    engine_.EndSceneObjects(ends);
    active_ = s.name;
    activePath_ = s.path;
    activeFiles_ = s.files;
    ++activations_;
    ApplyRenderSettings(s, engine_.render().settings);
    // A scene without navigation gets the defaults, so the previous scene's settings do not carry
    // over.
    engine_.navigation().bakeSettings = s.hasNavigation ? s.navigation : NavBakeSettings{};
    for (auto& g : s.objects)
        if (!engine_.IsTagDeclared(g->tag())) {
            s.warnings.push_back(ContentRelative(s.path) + ": object \"" + g->id() +
                                 "\" uses the undeclared tag \"" + g->tag() + "\"");
        }
    for (auto& w : s.warnings)
        engine_.LogWarning(w);
    engine_.Emit("scene_activated", {{"scene", s.name}});
    // The lock belongs to the scene whose look took it: a menu loaded from the level starts with a free
    // cursor, and the next level's look takes it again.
    engine_.input().cursorLocked = false;
    engine_.AddObjects(s.objects);
    engine_.NotifySceneLoaded();
}

// The build comes before Activate, so a failure leaves the current scene untouched. The scene_load
// event precedes the build and does not mean success. A path skips Resolve and lends its stem as
// the name: "x/hall.json" gives "hall".
bool SceneManager::LoadNow(const std::string& nameOrPath, std::string* error, bool isPath) {
    std::string path, name;
    if (isPath) {
        path = nameOrPath;
        name = fs::path(nameOrPath).stem().string();
    } else {
        if (!Resolve(nameOrPath, path, error)) return false;
        name = nameOrPath;
    }
    engine_.Emit("scene_load", {{"scene", name}});
    auto built = std::make_shared<BuiltScene>();
    if (!BuildSceneFromFile(path, name, *built, error)) return false;
    Activate(*built);
    return true;
}

bool SceneManager::ReloadActive(std::string* error) {
    if (activePath_.empty()) {
        if (error) *error = "no scene is active";
        return false;
    }
    engine_.Emit("scene_load", {{"scene", active_}, {"mode", "reload"}});
    auto built = std::make_shared<BuiltScene>();
    if (!BuildSceneFromFile(activePath_, active_, *built, error)) return false;
    std::unordered_set<std::string> ids;
    for (auto& g : built->objects)
        if (!g->id().empty()) ids.insert(g->id());
    // True for an old object whose id is also in the rebuilt scene. If the old scene had "door"
    // and "lamp" and the file now has only "door", it is true for "door" and false for "lamp" and
    // for objects without an id.
    Activate(*built, [&](const GameObject& g) { return !g.id().empty() && ids.count(g.id()) > 0; });
    return true;
}

// Only notes the name: a second call in the same frame replaces the first, and a bad name comes to
// light in EndOfFrame.
void SceneManager::LoadScene(const std::string& name) {
    pending_ = name;
    hasPending_ = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->engine_ = &engine_;
    op->scene_ = name;
    std::string path, err;
    engine_.Emit("scene_load", {{"scene", name}, {"mode", "background"}});
    // An unresolved name still returns an operation, already done and failed. It never enters
    // async_, so EndOfFrame does not report it again.
    if (!Resolve(name, path, &err)) {
        op->failed_ = true;
        op->done_ = true;
        op->error_ = err;
        engine_.LogWarning(err);
        return op;
    }
    op->result_ = std::make_shared<BuiltScene>();
    // The hold is copied at the start, so a later HoldBackgroundLoads does not alter loads under
    // way.
    op->held_ = holdLoads_;
    op->holdFor_ = holdFrames_;
    op->startFrame_ = engine_.frameCount();
    // The raw pointer stays valid because async_ owns the operation until its worker has been
    // joined.
    AsyncOperation* raw = op.get();
    // Parsing and building off the frame thread; activation waits for the frame thread.
    op->worker_ = std::thread([raw, path, name] {
        std::string e;
        bool ok = BuildSceneFromFile(path, name, *raw->result_, &e,
                                     [raw](float f) { raw->progress_.store(std::min(f, 0.9f)); });
        if (!ok) {
            raw->error_ = e;
            raw->failed_ = true;
        }
        raw->progress_.store(0.9f);
        // Stored last: once the frame thread reads true here, the result, error_ and failed_ are
        // complete.
        raw->built_.store(true);
    });
    async_.push_back(op);
    return op;
}

// A held load shows only shown_, never the worker's own pace. Any other load reads 0 throughout
// the frame that started it, however fast the build. 1.0 is stored only after activation.
float AsyncOperation::progress() const {
    if (done_) return progress_.load();
    if (held_) return shown_;
    if (engine_ && engine_->frameCount() == startFrame_) return 0.0f;
    return progress_.load();
}

void SceneManager::WaitForBackgroundBuilds() {
    for (auto& op : async_) {
        if (op->worker_.joinable()) op->worker_.join();
        op->taken_ = true;
        if (op->held_ && op->holdFor_ <= 0) op->shown_ = 0.9f;
    }
}

// Fixes what a held load without a frame count shows until the next sample. A build finishing just
// after it counts from the next one, so progress() and Built() agree in between.
std::vector<float> SceneManager::SampleBackgroundBuilds() {
    for (auto& op : async_) {
        if (!op->held_ || op->holdFor_ > 0 || op->taken_) continue;
        if (op->built_.load()) {
            op->taken_ = true;
            op->shown_ = 0.9f;
        } else {
            op->shown_ = op->progress_.load();
        }
    }
    return BackgroundBuildStates();
}

// 1.0 stands for a build taken as finished, which progress() shows as 0.9. The order is that of
// async_, and ImposeBackgroundBuilds matches states to loads by the same order and filter.
std::vector<float> SceneManager::BackgroundBuildStates() const {
    std::vector<float> states;
    for (auto& op : async_)
        if (op->held_ && op->holdFor_ <= 0) states.push_back(op->taken_ ? 1.0f : op->shown_);
    return states;
}

void SceneManager::ImposeBackgroundBuilds(const std::vector<float>& states) {
    std::size_t i = 0;
    for (auto& op : async_) {
        if (!op->held_ || op->holdFor_ > 0) continue;
        if (i >= states.size()) break;
        float s = states[i++];
        if (s >= 1.0f) {
            // The recorded run had its build by now; this one waits for it.
            if (op->worker_.joinable()) op->worker_.join();
            op->taken_ = true;
            op->shown_ = 0.9f;
        } else {
            // Even if the worker has already finished, Built() keeps answering false until a later
            // state says otherwise.
            op->taken_ = false;
            op->shown_ = std::min(s, 0.9f);
        }
    }
}

void SceneManager::HoldBackgroundLoads(long frames) {
    holdLoads_ = true;
    holdFrames_ = frames > 0 ? frames : 0;
}

bool SceneManager::Built(AsyncOperation& op) {
    if (!op.held_) return op.built_.load();
    if (op.holdFor_ <= 0) return op.taken_;
    // Done only after a frame that read 0.9: the loader sees the bar full and may hold the activation.
    if (op.heldFrames_ <= op.holdFor_) return false;
    // A build slower than its hold is waited for, so the frame of activation does not depend on
    // the machine's speed.
    if (op.worker_.joinable()) op.worker_.join();
    return true;
}

// Background loads come before the pending name, which waits a frame if one of them activates.
// Failed loads are dropped, and one whose activation is withheld does not block those behind it.
void SceneManager::EndOfFrame() {
    // A held load's frame has passed, whatever else this frame does.
    for (auto& op : async_)
        if (op->held_ && op->holdFor_ > 0 && op->heldFrames_ <= op->holdFor_) {
            ++op->heldFrames_;
            op->shown_ = 0.9f * static_cast<float>(std::min(op->heldFrames_, op->holdFor_)) /
                         static_cast<float>(op->holdFor_);
        }
    for (std::size_t i = 0; i < async_.size();) {
        auto op = async_[i];
        if (!Built(*op)) {
            ++i;
            continue;
        }
        if (op->worker_.joinable()) op->worker_.join();
        if (op->failed_) {
            engine_.LogWarning("scene \"" + op->scene_ + "\" could not be loaded: " + op->error_);
            op->done_ = true;
            async_.erase(async_.begin() + static_cast<long>(i));
            continue;
        }
        if (!op->allowSceneActivation) {
            ++i;
            continue;
        }
        // Removed before Activate, so a load started during the change can grow async_ without
        // disturbing this one; op keeps the operation alive.
        async_.erase(async_.begin() + static_cast<long>(i));
        Activate(*op->result_);
        op->result_.reset();
        op->progress_.store(1.0f);
        op->done_ = true;
        return; // one scene change per frame
    }
    if (hasPending_) {
        // Cleared before loading, so a LoadScene call made during activation stands for the next
        // frame and a failed name is not retried.
        hasPending_ = false;
        std::string err;
        if (!LoadNow(pending_, &err)) {
            lastError_ = err;
            engine_.LogWarning("scene \"" + pending_ + "\" not loaded; the current scene stays: " + err);
        }
    }
}

namespace SceneManagement {
void LoadScene(const std::string& name) { Engine::Get().scenes().LoadScene(name); }
std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name) {
    return Engine::Get().scenes().LoadSceneAsync(name);
}
const std::string& ActiveSceneName() { return Engine::Get().scenes().activeSceneName(); }
} // namespace SceneManagement

} // namespace kestrin
