#include "rendering/shadow_plugin.h"

#include "platform/engine.h"
#include "rendering/small_shadow_optimizer.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kestrin {

namespace {
const ShadowPlugin* gOverride = nullptr;
} // namespace

std::vector<std::string> ShadowPluginCandidates(const std::string& libraryName) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    const std::filesystem::path dir = exe.parent_path();
    const std::string file = "lib" + libraryName + ".so";
    // Absolute paths only, so that dlopen never searches the library path or the current directory.
    return {(dir / ".." / "lib" / file).string(), (dir / file).string()};
}

ShadowPlugin LoadShadowPluginFrom(const std::string& path, std::string* error) {
    ShadowPlugin p;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        if (error) *error = path + ": cannot be loaded: " + (why ? why : "unknown reason");
        return p;
    }
    dlerror();
    void* setFrustum = dlsym(handle, "SetFrustum");
    void* checkBounds = dlsym(handle, "CheckBounds");
    if (!setFrustum || !checkBounds) {
        if (error)
            *error = path + ": entry point \"" + (setFrustum ? "CheckBounds" : "SetFrustum") + "\" not found";
        dlclose(handle);
        return p;
    }
    // The library stays loaded for the rest of the run: the entry points are kept for all later calls.
    p.SetFrustum = reinterpret_cast<ShadowPlugin::SetFrustumFn>(setFrustum);
    p.CheckBounds = reinterpret_cast<ShadowPlugin::CheckBoundsFn>(checkBounds);
    return p;
}

namespace {
struct DefaultPlugin {
    bool tried = false;
    ShadowPlugin plugin;
    std::string path;
};

DefaultPlugin& Default() {
    static DefaultPlugin d;
    return d;
}

void LoadDefault(DefaultPlugin& d) {
    d.tried = true;
    std::string reasons;
    for (const std::string& candidate : ShadowPluginCandidates(SmallShadowOptimizer::DLLName)) {
        std::string error;
        ShadowPlugin p = LoadShadowPluginFrom(candidate, &error);
        if (p.usable()) {
            d.plugin = p;
            d.path = candidate;
            return;
        }
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    if (reasons.empty()) reasons = "the application's directory cannot be read from /proc/self/exe";
    if (Engine* e = Engine::TryGet())
        e->LogWarning(std::string("small-shadow plugin ") + SmallShadowOptimizer::DLLName +
                      " not available, every shadow stays on: " + reasons);
}
} // namespace

const ShadowPlugin& ActiveShadowPlugin() {
    if (gOverride) return *gOverride;
    DefaultPlugin& d = Default();
    if (!d.tried) LoadDefault(d);
    return d.plugin;
}

void OverrideShadowPlugin(const ShadowPlugin* plugin) { gOverride = plugin; }

const std::string& LoadedShadowPluginPath() { return Default().path; }

} // namespace kestrin
