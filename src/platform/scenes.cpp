#include "platform/scenes.h"

#include "platform/input.h"
#include "platform/json_util.h"
#include "platform/level.h"
#include "platform/navigation.h"

#include <algorithm>
#include <filesystem>

namespace kestrin {

namespace fs = std::filesystem;

SceneManager::SceneManager(Engine& e) : engine_(e) {}

SceneManager::~SceneManager() {
    for (auto& a : async_)
        if (a->worker_.joinable()) a->worker_.join();
}

void SceneManager::LoadProjectSettings() {
    const std::string& dir = engine_.config().contentDir;
    RegisterEngineAssets(dir);
    std::string err;
    if (auto j = jsonutil::ReadFile(dir + "/tags.json", &err, dir)) {
        std::vector<std::string> tags;
        const auto& list = j->is_object() && j->contains("tags") ? (*j)["tags"] : *j;
        if (list.is_array())
            for (auto& t : list)
                if (t.is_string()) tags.push_back(t);
        engine_.DeclareTags(tags);
    } else {
        engine_.LogWarning(err);
    }
    err.clear();
    // The input settings are read only from inside the content folder, as every content file is.
    std::string inputPath = dir + "/input.json";
    if (!jsonutil::ResolvesInside(inputPath, dir))
        engine_.LogWarning(inputPath + ": missing, or leads outside the content folder; no input bindings");
    else if (!engine_.input().LoadSettings(inputPath, &err))
        engine_.LogWarning(err);
}

bool SceneManager::Resolve(const std::string& name, std::string& path, std::string* error) const {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
        if (error)
            *error = "refused scene name \"" + name + "\": a scene name has no path separator and no \"..\"";
        return false;
    }
    std::string p = engine_.config().contentDir + "/scenes/" + name + ".json";
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        if (error) *error = "no scene \"" + name + "\" in the catalogue (" + p + " does not exist)";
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

std::vector<std::string> SceneManager::Catalogue() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(engine_.config().contentDir + "/scenes", ec))
        if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

void SceneManager::Activate(BuiltScene& s) {
    engine_.EndSceneObjects();
    active_ = s.name;
    ApplyRenderSettings(s);
    engine_.navigation().bakeSettings = s.hasNavigation ? s.navigation : NavBakeSettings{};
    for (auto& g : s.objects)
        if (!engine_.IsTagDeclared(g->tag())) {
            s.warnings.push_back(s.path + ": object \"" + g->id() + "\" uses the undeclared tag \"" +
                                 g->tag() + "\"");
        }
    for (auto& w : s.warnings)
        engine_.LogWarning(w);
    engine_.Emit("scene_activated", {{"scene", s.name}});
    engine_.AddObjects(s.objects);
    engine_.NotifySceneLoaded();
}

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

void SceneManager::LoadScene(const std::string& name) {
    pending_ = name;
    hasPending_ = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    std::string path, err;
    engine_.Emit("scene_load", {{"scene", name}, {"mode", "background"}});
    if (!Resolve(name, path, &err)) {
        op->failed_ = true;
        op->done_ = true;
        op->error_ = err;
        engine_.LogWarning(err);
        return op;
    }
    op->result_ = std::make_shared<BuiltScene>();
    op->startFrame_ = engine_.frameCount();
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
        raw->built_.store(true);
    });
    async_.push_back(op);
    return op;
}

void SceneManager::WaitForBackgroundBuilds() {
    for (auto& op : async_)
        if (op->worker_.joinable()) op->worker_.join();
}

void SceneManager::EndOfFrame() {
    for (std::size_t i = 0; i < async_.size();) {
        auto op = async_[i];
        // Never in the frame that started it: whether the build thread is done by then is a race, and a run
        // must not depend on it.
        if (!op->built_.load() || op->startFrame_ == engine_.frameCount()) {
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
        async_.erase(async_.begin() + static_cast<long>(i));
        Activate(*op->result_);
        op->result_.reset();
        op->progress_.store(1.0f);
        op->done_ = true;
        return; // one scene change per frame
    }
    if (hasPending_) {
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
