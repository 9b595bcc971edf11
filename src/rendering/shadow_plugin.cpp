/*
 * Finds the native culling library, resolves its two entry points and hands the same pair of
 * function pointers to later callers. ActiveShadowPlugin is the way in: an installed override
 * wins, otherwise the first call walks the candidate paths in LoadDefault and keeps the first
 * usable result in a function-local static. A failed search is remembered too, so callers must
 * test the returned plugin before calling through it.
 */
#include "rendering/shadow_plugin.h"

#include "platform/engine.h"
#include "platform/native_library.h"
#include "rendering/small_shadow_optimizer.h"

namespace kestrin {

namespace {
const ShadowPlugin* gOverride = nullptr;
} // namespace

std::vector<std::string> ShadowPluginCandidates(const std::string& libraryName) {
    return NativeLibrary::Candidates(libraryName);
}

ShadowPlugin LoadShadowPluginFrom(const std::string& path, std::string* error) {
    ShadowPlugin p;
    NativeLibrary lib = NativeLibrary::Open(path, error);
    if (!lib.open()) return p;
    void* setFrustum = lib.Symbol("SetFrustum");
    void* checkBounds = lib.Symbol("CheckBounds");
    if (!setFrustum || !checkBounds) {
        if (error)
            *error = path + ": entry point \"" + (setFrustum ? "CheckBounds" : "SetFrustum") + "\" not found";
        // No pointer into the library has left this function yet, so it can still be closed here.
        lib.Close();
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
    // Set before the search, so that a failed one is neither repeated nor warned about again on
    // later calls.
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
    // Tested before the default is touched: while an override is installed, the library is not
    // loaded.
    if (gOverride) return *gOverride;
    DefaultPlugin& d = Default();
    if (!d.tried) LoadDefault(d);
    return d.plugin;
}

void OverrideShadowPlugin(const ShadowPlugin* plugin) { gOverride = plugin; }

// Starts no load itself: the path stays empty until ActiveShadowPlugin has found a usable library.
const std::string& LoadedShadowPluginPath() { return Default().path; }

} // namespace kestrin
