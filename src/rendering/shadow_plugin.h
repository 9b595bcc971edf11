#pragma once
// The small-shadow plugin as the culling component sees it: two plain C entry points, resolved once from the
// native library that ships next to the application, or a stand-in that tests install.
#include <string>
#include <vector>

namespace kestrin {

struct ShadowPlugin {
    // Aspect ratio, vertical field of view (degrees), near and far clip, camera position xyz, forward xyz, up
    // xyz.
    using SetFrustumFn = void (*)(float, float, float, float, float, float, float, float, float, float, float,
                                  float, float);
    // Boxes (6 floats each), count, verdicts (in and out), size threshold, changed indices, change count.
    using CheckBoundsFn = void (*)(const float*, int, int*, float, int*, int*);

    SetFrustumFn SetFrustum = nullptr;
    CheckBoundsFn CheckBounds = nullptr;
    // Both entry points are needed: with either missing, no verdict may change.
    bool usable() const { return SetFrustum && CheckBounds; }
};

// Where the library named `libraryName` ("REPlugin") is looked for, in order: the application's own library
// directory (<exe dir>/../lib) and then the executable's directory. Never the current directory.
std::vector<std::string> ShadowPluginCandidates(const std::string& libraryName);

// Opens one library file and resolves both entry points. On failure the result is not usable and `error`
// says which file and what was missing.
ShadowPlugin LoadShadowPluginFrom(const std::string& path, std::string* error);

// The plugin the culling components call. The first call loads the library from the candidates (once for the
// whole run, with one warning if it cannot be had); an installed stand-in takes precedence.
const ShadowPlugin& ActiveShadowPlugin();

// For tests: calls go to `plugin` until this is called again with nullptr. The pointer must stay valid
// meanwhile.
void OverrideShadowPlugin(const ShadowPlugin* plugin);

// The file the loaded library came from ("" when none was loaded).
const std::string& LoadedShadowPluginPath();

} // namespace kestrin
