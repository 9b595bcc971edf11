// Assets of the engine's own kinds (clips, mixers, animator controllers) and described assets read from JSON.
#include "platform/level.h"
#include "platform/level_internal.h"

#include "platform/animation.h"
#include "platform/audio.h"

#include <filesystem>

namespace kestrin {

using namespace level;
namespace fs = std::filesystem;

namespace {
// Teaches the asset registry how to read assets from the content folder. Each registration hands
// it a loader that takes a path relative to that folder and returns the finished asset as a shared
// void pointer, or null with a message in error. Described kinds go through the generic LoadRecord
// and their field list, while mixers and animator controllers are picked apart by hand and clips
// are left to LoadAudioClipAsset. RegisterEngineAssets must run before a described asset is
// loaded, since it sets the ContentRoot that those loaders read.
struct DescribedKind {
    std::vector<FieldDesc> fields;
    std::function<std::shared_ptr<void>()> make;
};
} // namespace

// The field list is copied and make is moved into one shared DescribedKind, which the loader
// captures. The caller's vector may therefore go away after this call, and copies of the loader
// share a single description.
void RegisterDescribedAssetKind(const std::string& kind, const std::vector<FieldDesc>& fields,
                                std::function<std::shared_ptr<void>()> make) {
    auto k = std::make_shared<DescribedKind>(DescribedKind{fields, std::move(make)});
    AssetRegistry::Get().RegisterKind(
        kind, [k, kind](const std::string& path, std::string* error) -> std::shared_ptr<void> {
            // ContentRoot is read at each load, not at registration, so a described kind may be
            // registered before the content folder is known.
            std::string file = ContentRoot() + "/" + path;
            std::string text;
            auto j = jsonutil::ReadFile(file, error, &text, ContentRoot());
            if (!j) return nullptr;
            // A new object for each load. If LoadRecord throws halfway, the partly filled object
            // is dropped with this pointer and the caller gets null.
            auto obj = k->make();
            std::unordered_map<std::string, GameObject*> ids;
            std::vector<std::string> warnings;
            Ctx ctx{file, ids, warnings, &text};
            try {
                LoadRecord(k->fields, *j, obj.get(), "", ctx, kind);
            } catch (const LoadError& e) {
                // LoadError must not leave the loader, whose contract is null plus a message. The
                // file's text was kept so that Located can place the pointer in it; an empty
                // pointer means the root and is shown as "/".
                if (error)
                    *error = jsonutil::Located(ContentRelative(file), text, e.pointer) + ": " +
                             (e.pointer.empty() ? "/" : e.pointer) + ": " + e.message;
                return nullptr;
            }
            return obj;
        });
}

void RegisterEngineAssets(const std::string& contentDir) {
    // Described kinds use this shared root; the loaders below capture contentDir by value instead,
    // so calling again with another folder means registering them again, as happens here.
    ContentRoot() = contentDir;
    AssetRegistry& r = AssetRegistry::Get();
    // Assets cached before this call may come from another folder under the same relative path, so
    // they are dropped first.
    r.ClearCache();
    // Clips: sound files under the content folder, their lengths read from the files.
    r.RegisterKind(AudioClip::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       return LoadAudioClipAsset(contentDir, path, error);
                   });
    r.RegisterKind(AudioMixer::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       auto j = jsonutil::ReadFile(contentDir + "/" + path, error, contentDir);
                       if (!j) return nullptr;
                       auto m = std::make_shared<AudioMixer>();
                       // The file name without its last extension is the fallback, so
                       // "audio/Main.json" gives "Main". A string "name" in the file replaces it.
                       m->name = fs::path(path).stem().string();
                       if (j->is_object() && j->contains("name") && (*j)["name"].is_string())
                           m->name = (*j)["name"];
                       if (j->is_object() && j->contains("exposed") && (*j)["exposed"].is_object())
                           for (auto& [k, v] : (*j)["exposed"].items()) {
                               // Entries that do not convert to a float are left out of exposed;
                               // they do not fail the load.
                               float f = 0;
                               if (jsonutil::ToFloat(v, f)) m->exposed[k] = f;
                           }
                       // The count test matters because operator[] on a missing key would insert a
                       // zero and set the cutoff to 0. Without the key, lowpassCutoff keeps its
                       // default.
                       if (m->exposed.count("LowpassInterior"))
                           m->lowpassCutoff = m->exposed["LowpassInterior"];
                       return m;
                   });
    r.RegisterKind(AnimatorController::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       std::string file = contentDir + "/" + path;
                       auto j = jsonutil::ReadFile(file, error, contentDir);
                       if (!j) return nullptr;
                       auto c = std::make_shared<AnimatorController>();
                       c->name = fs::path(path).stem().string();
                       if (!j->is_object()) {
                           if (error) *error = file + ": /: expected an object with \"parameters\"";
                           return nullptr;
                       }
                       if (j->contains("name") && (*j)["name"].is_string()) c->name = (*j)["name"];
                       // A missing "parameters" becomes a null value here, the loop below does not
                       // run, and the controller loads with no parameters.
                       const Json& ps = j->contains("parameters") ? (*j)["parameters"] : Json();
                       for (std::size_t i = 0; ps.is_array() && i < ps.size(); ++i) {
                           const Json& p = ps[i];
                           AnimatorController::Parameter par;
                           // The name is checked before it is read, because operator[] on a const
                           // Json needs the key to exist. One bad entry refuses the whole
                           // controller; the index in the message counts from zero, so the second
                           // entry is /parameters/1.
                           if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
                               if (error)
                                   *error = file + ": /parameters/" + std::to_string(i) +
                                            ": expected {\"name\", \"type\"}";
                               return nullptr;
                           }
                           par.name = p["name"];
                           // An entry without "type" is a Float. The names compared below are
                           // case-sensitive, so "float" is an unknown type.
                           std::string type = "Float";
                           if (p.contains("type")) {
                               if (!p["type"].is_string()) {
                                   if (error)
                                       *error =
                                           file + ": /parameters/" + std::to_string(i) +
                                           "/type: expected a string (Float, Int, Bool or Trigger), found " +
                                           jsonutil::KindName(p["type"]);
                                   return nullptr;
                               }
                               type = p["type"].get<std::string>();
                           }
                           using T = AnimatorController::Parameter::Type;
                           if (type == "Float")
                               par.type = T::Float;
                           else if (type == "Int")
                               par.type = T::Int;
                           else if (type == "Bool")
                               par.type = T::Bool;
                           else if (type == "Trigger")
                               par.type = T::Trigger;
                           else {
                               if (error)
                                   *error = file + ": /parameters/" + std::to_string(i) +
                                            "/type: unknown type \"" + type + "\"";
                               return nullptr;
                           }
                           // ToFloat writes straight into defaultValue. When "default" is absent
                           // it is not called, and the parameter keeps its built-in default.
                           if (p.contains("default") && !jsonutil::ToFloat(p["default"], par.defaultValue)) {
                               if (error)
                                   *error = file + ": /parameters/" + std::to_string(i) +
                                            "/default: expected a number in the range of a float";
                               return nullptr;
                           }
                           c->parameters.push_back(par);
                       }
                       return c;
                   });
}

} // namespace kestrin
