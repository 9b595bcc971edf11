// Assets of the engine's own kinds (clips, mixers, animator controllers) and described assets read from JSON.
#include "platform/level_internal.h"

#include "platform/animation.h"
#include "platform/audio.h"

#include <filesystem>

namespace kestrin {

using namespace level;
namespace fs = std::filesystem;

namespace {
struct DescribedKind {
    std::vector<FieldDesc> fields;
    std::function<std::shared_ptr<void>()> make;
};
} // namespace

void RegisterDescribedAssetKind(const std::string& kind, const std::vector<FieldDesc>& fields,
                                std::function<std::shared_ptr<void>()> make) {
    auto k = std::make_shared<DescribedKind>(DescribedKind{fields, std::move(make)});
    AssetRegistry::Get().RegisterKind(
        kind, [k, kind](const std::string& path, std::string* error) -> std::shared_ptr<void> {
            std::string file = ContentRoot() + "/" + path;
            std::string text;
            auto j = jsonutil::ReadFile(file, error, &text);
            if (!j) return nullptr;
            auto obj = k->make();
            std::unordered_map<std::string, GameObject*> ids;
            std::vector<std::string> warnings;
            Ctx ctx{file, ids, warnings, &text};
            try {
                LoadRecord(k->fields, *j, obj.get(), "", ctx, kind);
            } catch (const LoadError& e) {
                if (error)
                    *error = jsonutil::Located(ContentRelative(file), text, e.pointer) + ": " +
                             (e.pointer.empty() ? "/" : e.pointer) + ": " + e.message;
                return nullptr;
            }
            return obj;
        });
}

void RegisterEngineAssets(const std::string& contentDir) {
    ContentRoot() = contentDir;
    AssetRegistry& r = AssetRegistry::Get();
    r.ClearCache();
    // Clips: sound files under the content folder, their lengths read from the files.
    r.RegisterKind(AudioClip::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       return LoadAudioClipAsset(contentDir, path, error);
                   });
    r.RegisterKind(AudioMixer::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       auto j = jsonutil::ReadFile(contentDir + "/" + path, error);
                       if (!j) return nullptr;
                       auto m = std::make_shared<AudioMixer>();
                       m->name = j->value("name", fs::path(path).stem().string());
                       if (j->contains("exposed") && (*j)["exposed"].is_object())
                           for (auto& [k, v] : (*j)["exposed"].items())
                               if (v.is_number()) m->exposed[k] = v.get<float>();
                       if (m->exposed.count("LowpassInterior"))
                           m->lowpassCutoff = m->exposed["LowpassInterior"];
                       return m;
                   });
    r.RegisterKind(AnimatorController::kAssetKind,
                   [contentDir](const std::string& path, std::string* error) -> std::shared_ptr<void> {
                       std::string file = contentDir + "/" + path;
                       auto j = jsonutil::ReadFile(file, error);
                       if (!j) return nullptr;
                       auto c = std::make_shared<AnimatorController>();
                       c->name = j->value("name", fs::path(path).stem().string());
                       const Json& ps = (*j)["parameters"];
                       for (std::size_t i = 0; ps.is_array() && i < ps.size(); ++i) {
                           const Json& p = ps[i];
                           AnimatorController::Parameter par;
                           if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
                               if (error)
                                   *error = file + ": /parameters/" + std::to_string(i) +
                                            ": expected {\"name\", \"type\"}";
                               return nullptr;
                           }
                           par.name = p["name"];
                           std::string type = p.value("type", "Float");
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
                           par.defaultValue = p.value("default", 0.0f);
                           c->parameters.push_back(par);
                       }
                       return c;
                   });
}

} // namespace kestrin
