/*
 * Sets up an engine for a test, fills it with objects made one by one or built from level text,
 * and steps it by fixed frame times. Trace events and loopback sound are gathered in the world's
 * own vectors through callbacks that hold `this`, so those vectors must outlive the engine.
 */
#include "support/world.h"

#include "backends/install.h"
#include "backends/openal/openal_audio.h"
#include "backends/sqlite/sqlite_prefs.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/register.h"
#include "platform/scenes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kestrin::testing {

// A folder set at build time wins over the environment variable; the last resort depends on the
// working directory.
std::string ContentDir() {
#ifdef KESTRIN_CONTENT_DIR
    return KESTRIN_CONTENT_DIR;
#else
    const char* c = std::getenv("KESTRIN_CONTENT");
    return c ? c : "content";
#endif
}

std::string FixturesDir() {
#ifdef KESTRIN_FIXTURES_DIR
    return KESTRIN_FIXTURES_DIR;
#else
    return "tests/fixtures";
#endif
}

// The process id in the folder name keeps test programs running at once apart. Within one process
// the same name gives the same path, and an earlier file there is kept.
std::string TempPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrin-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

World::World(WorldOptions o) {
    RegisterEngineComponents();
    EngineConfig c;
    c.contentDir = o.contentDir.empty() ? ContentDir() : o.contentDir;
    c.seed = o.seed;
    c.prefsPath = o.prefsPath;
    engine_ = std::make_unique<Engine>(c);
    engine_->AddListener([this](const TraceEvent& e) { events_.push_back(e); });
    sounds_ = std::make_unique<SoundLog>(engine_->audio());
    if (o.backends) InstallDefaultBackends(*engine_);
    if (o.loopbackAudio) {
        // Set after the default backends, so that this audio backend is the one that stays.
        OpenALConfig a;
        a.output = OpenALConfig::Output::Loopback;
        a.log = [this](const std::string& m) { engine_->LogWarning(m); };
        // A frame is one sample for each of two channels, so 512 frames add 1024 floats.
        a.sink = [this](const float* s, std::size_t frames) { mix_.insert(mix_.end(), s, s + frames * 2); };
        auto backend = MakeOpenALAudio(std::move(a));
        if (backend->hasDevice()) loopback_ = backend.get();
        engine_->audio().SetBackend(std::move(backend));
    }
    if (!o.prefsPath.empty()) engine_->prefs().Open(std::make_unique<SqlitePrefsStorage>(o.prefsPath));
}

std::string LevelText(const std::vector<std::string>& objects) {
    std::string s = "{\"objects\": [";
    for (std::size_t i = 0; i < objects.size(); ++i)
        s += (i ? ",\n" : "\n") + objects[i];
    return s + "]}";
}

std::string Vec(const Vector3& v) {
    return "[" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + "]";
}

void World::Load(const std::string& json) {
    std::string err;
    if (!LoadText(json, &err)) Fail("level did not load: " + err);
}

std::size_t World::Warned(const std::string& part) const {
    std::size_t n = 0;
    for (auto& m : engine_->warnings())
        if (m.find(part) != std::string::npos) ++n;
    return n;
}

// The sound log was built on the engine's audio, so it goes first.
World::~World() {
    sounds_.reset();
    engine_.reset();
}

// The name serves as the id too, so Find takes it. The active flag is set before the engine
// receives the object.
GameObject* World::Create(const std::string& name, const Vector3& pos, GameObject* parent, bool active) {
    auto g = std::make_shared<GameObject>(name, name);
    g->transform().SetLocalPosition(pos);
    if (parent) g->transform().SetParent(&parent->transform(), false);
    g->SetActiveFlagOnly(active);
    engine_->AddObjects({g});
    return g.get();
}

// The scene is built in full before the old objects are ended, so text that fails to build leaves
// the current scene as it was.
bool World::LoadText(const std::string& json, std::string* error) {
    BuiltScene s;
    std::string err;
    if (!BuildSceneFromText(json, "test.json", "Test", s, &err)) {
        if (error) *error = err;
        return false;
    }
    engine_->EndSceneObjects();
    ApplyRenderSettings(s, engine_->render().settings);
    for (auto& g : s.objects)
        if (!engine_->IsTagDeclared(g->tag()))
            s.warnings.push_back("test.json: object \"" + g->id() + "\" uses the undeclared tag \"" +
                                 g->tag() + "\"");
    for (auto& w : s.warnings)
        engine_->LogWarning(w);
    engine_->AddObjects(s.objects);
    engine_->NotifySceneLoaded();
    return true;
}

bool World::LoadScene(const std::string& name, std::string* error) {
    return engine_->scenes().LoadNow(name, error);
}

void World::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        engine_->Step(dt);
}

void World::StepSeconds(float seconds, float dt) {
    // Rounded to the nearest frame count: 0.33 s at 1/60 is 19.8 frames and runs 20.
    int n = static_cast<int>(seconds / dt + 0.5f);
    Step(n, dt);
}

std::size_t World::Count(const std::string& kind) const {
    std::size_t n = 0;
    for (auto& e : events_)
        if (e.kind == kind) ++n;
    return n;
}

} // namespace kestrin::testing
