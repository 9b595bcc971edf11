/*
 * Loads settings, levels, input scripts and the assets that levels name, and gathers what is wrong
 * with them in one Report, printed at the end. RunCheck reads the arguments first and then builds
 * an engine, through which tags, scene names and scripts are checked. It installs ProbeAsset as a
 * hook before the first level and removes it after the last, because the hook refers to RunCheck's
 * own locals. The check functions add to the Report and carry on, so one bad file does not hide
 * the next. The exit status depends on the error count, not on warnings.
 */
#include "check.h"

#include "game.h"
#include "options.h"
#include "platform/engine.h"
#include "platform/image_file.h"
#include "platform/input.h"
#include "platform/level.h"
#include "platform/mesh_file.h"
#include "platform/render.h"
#include "platform/scenes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "Usage: kestrin check [--content DIR] [FILE...]\n"
    "Checks the content without running a frame: every scene of the catalogue (scenes/*.json) with the\n"
    "fragments it includes and the assets it names, the demo input scripts (demo/*.json), quality.json,\n"
    "input.json and tags.json; or the level files, scene names and input scripts named. Every error and\n"
    "warning is listed at once, then a summary line.\n"
    "Exit status: 0 with no errors (warnings alone keep 0), 3 with any error, 2 on a bad argument.\n";

// What the check found, each message once, in the order found.
struct Report {
    std::vector<std::pair<bool, std::string>> lines; // (is error, message)
    std::set<std::string> seen;
    std::set<std::string> files;
    std::size_t errors = 0, warnings = 0;
    void Add(bool error, const std::string& m) {
        // The prefix keeps an error and a warning with the same text apart. Repeats return before
        // the counters, so the totals in the summary agree with the lines listed.
        if (!seen.insert((error ? "e" : "w") + m).second) return;
        lines.emplace_back(error, m);
        ++(error ? errors : warnings);
    }
    void File(const std::string& path) {
        std::error_code ec;
        // Different spellings of a path come down to one, so a fragment shared by two levels
        // counts once. weakly_canonical also accepts a path that does not exist; if it fails, the
        // path is counted as given.
        fs::path p = fs::weakly_canonical(path, ec);
        files.insert(ec ? path : p.string());
    }
};

// Decodes a mesh or a picture as the renderer will, under the content's budgets (each file against the whole
// scene's decoded bytes), so that a file that would draw nothing is told now.
std::string ProbeAsset(const std::string& contentDir, const AssetBudgets& budgets, const std::string& path,
                       Report& r) {
    // Remembers each result for the life of the process, keyed by path alone, so it holds for one
    // content folder and one set of budgets. An empty message means there is nothing to report.
    static std::map<std::string, std::string> decoded;
    r.File(contentDir + "/" + path);
    auto it = decoded.find(path);
    if (it != decoded.end()) return it->second;
    std::string message;
    std::string ext = fs::path(path).extension().string();
    std::string err;
    // An asset with an extension outside these two groups, compared case for case, is counted as a
    // file but not decoded.
    if (ext == ".gltf" || ext == ".glb") {
        MeshData mesh;
        if (!LoadGltf(contentDir, path, budgets, budgets.sceneDecodedBytes, mesh, &err))
            message = "mesh \"" + path + "\" cannot be read (" + err + "); the object draws nothing";
    } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
        ImageData image;
        if (!LoadImage(contentDir, path, budgets, budgets.sceneDecodedBytes, image, &err))
            message = "picture \"" + path + "\" cannot be read (" + err + "); it draws as a flat colour";
    }
    // Failures are kept as well, so a broken mesh named by many objects is decoded once and gives
    // each of them the same message.
    decoded[path] = message;
    return message;
}

// tags.json, input.json and quality.json as the engine read them at its start: a file it could not read is
// an error of the content, though a run goes on without it.
void CheckSettings(Engine& engine, const std::string& dir, Report& r) {
    // A settings file that is absent is simply not counted; the problems below were collected by
    // the scene manager, not by this loop.
    for (const char* f : {"tags.json", "input.json", "quality.json"})
        if (fs::exists(dir + "/" + f)) r.File(dir + "/" + f);
    for (const std::string& p : engine.scenes().settingsProblems())
        r.Add(true, p);
}

// Builds the scene into a local BuiltScene that is dropped on return, so the level is examined
// without being made the active scene. Errors do not end the function: warnings and tags of
// whatever was built are still told.
void CheckLevel(Engine& engine, const std::string& path, const std::string& name, Report& r) {
    BuiltScene built;
    std::vector<std::string> errors;
    CheckSceneFile(path, name, built, errors);
    r.File(path);
    for (const std::string& f : built.files)
        r.File(f);
    for (const std::string& e : errors)
        r.Add(true, e);
    for (const std::string& w : built.warnings)
        r.Add(false, w);
    // As the scene's activation would warn.
    for (auto& g : built.objects)
        if (!g->id().empty() && !engine.IsTagDeclared(g->tag()))
            r.Add(false, ContentRelative(path) + ": object \"" + g->id() + "\" uses the undeclared tag \"" +
                             g->tag() + "\"");
}

void CheckScript(Engine& engine, const std::string& path, Report& r) {
    r.File(path);
    std::string err;
    std::vector<std::string> warnings;
    if (!engine.input().LoadScript(path, &err, &warnings)) r.Add(true, ContentRelative(err));
    for (const std::string& w : warnings)
        r.Add(false, w);
    // The scripts share the engine's one input object, so each is cleared before the next is
    // loaded.
    engine.input().ClearScript();
}

// A named file is an input script when its top level holds "steps" and no "objects".
bool IsInputScript(const std::string& path) {
    std::error_code ec;
    // Keeps a file above 64 MiB (64 << 20 = 67,108,864 bytes) from being read whole just to tell
    // its kind. If the size cannot be had, file_size returns the largest value and the file is
    // refused too.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > (64u << 20)) return false;
    std::ifstream in(path);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        auto j = nlohmann::json::parse(text);
        return j.is_object() && j.contains("steps") && !j.contains("objects");
    } catch (const std::exception&) {
        // Text that does not parse is not taken for a script, so RunCheck passes the file to
        // CheckLevel.
        return false;
    }
}

} // namespace

bool IsCheckCommand(int argc, char** argv) {
    // The bare word counts in first place only, so that a later argument with that text does not
    // turn a run into a check.
    if (argc > 1 && std::strcmp(argv[1], "check") == 0) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0) return true;
    return false;
}

ExitCode RunCheck(int argc, char** argv) {
    std::string content;
    std::vector<std::string> named;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((i == 1 && a == "check") || a == "--check") continue;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return ExitCode::Ok;
        }
        if (a == "--content") {
            // An empty folder name is refused here because an empty content further down stands
            // for the default folder.
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "kestrin: --content needs a folder\n%s", kUsage);
                return ExitCode::BadArgument;
            }
            content = argv[++i];
            continue;
        }
        // Any other argument that starts with a dash is refused, so a mistyped option is not
        // looked up as a scene name.
        if (a.rfind("-", 0) == 0) {
            std::fprintf(stderr, "kestrin: the check takes no option %s\n%s", a.c_str(), kUsage);
            return ExitCode::BadArgument;
        }
        named.push_back(a);
    }

    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = content.empty() ? DefaultContentDir() : content;
    if (!fs::is_directory(cfg.contentDir + "/scenes")) {
        std::fprintf(stderr, "kestrin: content folder %s has no scenes/\n", cfg.contentDir.c_str());
        return ExitCode::BadArgument;
    }
    Engine engine(cfg);
    const std::string& dir = engine.config().contentDir;
    Report r;
    // The check reads every asset file a level names, decoding meshes and pictures as a drawn run would.
    SetAssetFileCheck(true);
    // The hook holds references to dir, the engine and r, so it must be removed before this
    // function returns.
    SetAssetFileProbe(
        [&](const std::string& path) { return ProbeAsset(dir, engine.render().assetBudgets, path, r); });

    CheckSettings(engine, dir, r);
    if (named.empty()) {
        for (const std::string& name : engine.scenes().Catalogue())
            CheckLevel(engine, dir + "/scenes/" + name + ".json", name, r);
        std::vector<std::string> scripts;
        // With an error code, a missing demo folder yields an empty loop instead of an exception,
        // so content without scripts can pass.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir + "/demo", ec))
            if (e.path().extension() == ".json" && e.is_regular_file(ec))
                scripts.push_back(e.path().string());
        // Directory iteration has no fixed order; sorting keeps the report the same from one
        // machine to another.
        std::sort(scripts.begin(), scripts.end());
        for (const std::string& s : scripts)
            CheckScript(engine, s, r);
    } else {
        for (const std::string& n : named) {
            std::error_code ec;
            // The length test keeps substr in range and rules out a bare ".json". A .json name
            // that does not exist is not a file here, so it goes to Resolve like a scene name and
            // is reported if that fails.
            bool isFile = n.size() > 5 && n.substr(n.size() - 5) == ".json" && fs::exists(n, ec);
            if (isFile && IsInputScript(n)) {
                CheckScript(engine, n, r);
            } else if (isFile) {
                CheckLevel(engine, n, fs::path(n).stem().string(), r);
            } else {
                std::string path, err;
                if (engine.scenes().Resolve(n, path, &err))
                    CheckLevel(engine, path, n, r);
                else
                    r.Add(true, err);
            }
        }
    }
    SetAssetFileProbe({});

    for (auto& [error, m] : r.lines)
        std::cout << (error ? "error: " : "warning: ") << m << '\n';
    auto count = [](std::size_t n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::cout << "kestrin check: " << count(r.files.size(), "file") << ", " << count(r.errors, "error")
              << ", " << count(r.warnings, "warning") << '\n';
    return r.errors ? ExitCode::SceneNotLoaded : ExitCode::Ok;
}

} // namespace kestrin
