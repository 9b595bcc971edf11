#pragma once
// Level files: building scene objects from JSON through the component descriptions, the state dump, and
// deep copies of templates.
#include "platform/level_warnings.h"
#include "platform/navigation.h"
#include "platform/render.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class Engine;

struct BuiltScene {
    std::string name;
    std::string path;
    std::vector<std::shared_ptr<GameObject>> objects; // file order, parents set
    std::vector<std::string> warnings;
    std::vector<std::string> files; // the level file and the fragments it includes, as read
    bool hasNavigation = false;
    NavBakeSettings navigation;
    // The render block: only the settings it names change when the scene becomes active.
    RenderSettingsState render;
    std::vector<std::string> renderKeys;
};

// The deepest parent chain a level file may hold (a root object is level 1); deeper is a load error. Far more
// than any real scene nests, and small enough that walks over a chain stay quick.
inline constexpr std::size_t kMaxHierarchyDepth = 1000;

// Builds off any thread: touches no live object and no engine state but the asset cache.
// On failure error names the file, the JSON pointer and what was expected.
bool BuildSceneFromFile(const std::string& path, const std::string& name, BuiltScene& out, std::string* error,
                        const std::function<void(float)>& progress = {});
bool BuildSceneFromText(const std::string& text, const std::string& where, const std::string& name,
                        BuiltScene& out, std::string* error);
// The scene's render block onto the live settings: only the settings it names change.
void ApplyRenderSettings(const BuiltScene& s, RenderSettingsState& settings);
// Checking content: builds as a load does but goes on past each error where it safely can (the rest of the
// object, component or field list), so that errors holds every one, located as a load's error is. out keeps
// what was built and the warnings even when there are errors; it is never meant to run. False on any error.
bool CheckSceneFile(const std::string& path, const std::string& name, BuiltScene& out,
                    std::vector<std::string>& errors);
bool CheckSceneText(const std::string& text, const std::string& where, const std::string& name,
                    BuiltScene& out, std::vector<std::string>& errors);

// Every object with its transform and every component's described fields, as JSON text.
std::string DumpState(const Engine& e);

// A path as messages show it: relative to the content folder when inside it, else as given.
std::string ContentRelative(const std::string& path);
// Whether a load checks that the files its assets name exist (runs that decode sounds and images do;
// headless runs read only the clip catalogue and no file at all).
void SetAssetFileCheck(bool on);
bool AssetFileCheck();
// Checking content: called with each asset file a load finds (its path under the content folder) to decode
// it; a non-empty result is a load warning at the field that names the file. Empty function: none.
void SetAssetFileProbe(std::function<std::string(const std::string& path)> probe);

// Registers the engine's own asset kinds (clips, mixers, controllers, described assets) for a content folder.
void RegisterEngineAssets(const std::string& contentDir);
// Registers an asset class whose fields are described (KESTRIN_RECORD) and which is read from a JSON file.
template <typename T> void RegisterDescribedAsset();
void RegisterDescribedAssetKind(const std::string& kind, const std::vector<FieldDesc>& fields,
                                std::function<std::shared_ptr<void>()> make);
template <typename T> void RegisterDescribedAsset() {
    RegisterDescribedAssetKind(T::kAssetKind, T::StaticRecord(),
                               [] { return std::static_pointer_cast<void>(std::make_shared<T>()); });
}
} // namespace kestrin
