// Building a scene from a level file: the file's own objects and its included fragments, the navigation and
// render settings, then objects, parents, fields and validation, each a step of its own.
#include "platform/level.h"
#include "platform/level_internal.h"

#include "platform/render.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace kestrin {

using namespace level;
namespace fs = std::filesystem;

// Joins file, object and component into one line. For field "speed" of a component of class Door
// on object "d1" named "Front", the text after the file is: object "d1" (Front), Door.speed: and
// then the consequence. The line goes straight into the caller's list, which has to outlive this
// object.
void LevelWarnings::Warn(const std::string& field, const std::string& consequence) {
    out_.push_back(ContentRelative(file_) + ": object \"" + object_.id() + "\" (" + object_.name + "), " +
                   component_.ClassName() + "." + field + ": " + consequence);
}

namespace {

// Where each object of a scene came from: the scene file itself or one of its included fragments.
struct Origin {
    std::string file;
    // Position in that file's own "objects" array, not in the merged list.
    std::size_t index;
};

// One scene's build: the merged object list (fragments first) with where each object came from.
struct Build {
    Build(const std::string& w, BuiltScene& o) : where(w), out(o) {}
    const std::string& where;
    BuiltScene& out;
    std::unordered_map<std::string, GameObject*> ids;
    std::vector<LoadError> located; // warnings at a pointer, located once the build is done
    Ctx ctx{where, ids, out.warnings, nullptr, &located};
    // The text of the scene file and of each fragment, to turn a pointer into a line and column.
    std::unordered_map<std::string, std::string> texts;
    // One locator per text, made at the first message about it: a level of thousands of warnings is located
    // in time linear in its size.
    mutable std::unordered_map<std::string, jsonutil::TextLocator> locators;
    Json merged = Json::array();
    std::vector<Origin> origins;
    struct Pending {
        Component* c;
        const Json* j;
        std::string ptr;
    };
    std::vector<Pending> pending;
    // Checking content: errors are kept here and the build goes on past each where it safely can.
    std::vector<LoadError>* errors = nullptr;
    std::unordered_set<const Component*> failed; // components with a field in error: not validated
};

// A check stops listing a file's errors past this many: the rest are most likely one fault's echoes.
constexpr std::size_t kMaxCheckErrors = 100;
struct TooManyErrors {};

// One step of the build. A load stops at its first error; a check keeps the error and goes on with the next
// step, so that a designer sees every fault of the file at once.
template <typename F> bool Step(Build& b, F&& f) {
    if (!b.errors) {
        f();
        return true;
    }
    try {
        f();
        return true;
    } catch (const LoadError& e) {
        b.errors->push_back(e);
        if (b.errors->size() >= kMaxCheckErrors) throw TooManyErrors{};
        return false;
    }
}

void CheckTopLevel(const Json& j, Build& b) {
    if (!j.is_object()) Fail("", Expect("an object with \"objects\"", j));
    if (!j.contains("objects") || !j["objects"].is_array()) Fail("/objects", "expected an array of objects");
    for (auto& [key, v] : j.items()) {
        if (key != "objects" && key != "navigation" && key != "render" && key != "include")
            Step(b, [&] { Fail("/" + Escape(key), "unknown top-level entry \"" + key + "\""); });
        (void)v;
    }
}

// Fragments: level files under content/ whose objects join this scene, before its own.
void MergeObjects(const Json& j, Build& b) {
    if (j.contains("include")) {
        const Json& inc = j["include"];
        if (!inc.is_array())
            Step(b, [&] { Fail("/include", Expect("an array of level file paths under content/", inc)); });
        for (std::size_t i = 0; inc.is_array() && i < inc.size(); ++i)
            Step(b, [&] {
                std::string ip = "/include/" + std::to_string(i);
                if (!inc[i].is_string()) Fail(ip, Expect("a path under content/", inc[i]));
                std::string rel = inc[i];
                if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
                    Fail(ip, "included file \"" + rel + "\" must stay inside the content folder");
                std::string file = ContentRoot() + "/" + rel;
                b.out.files.push_back(file);
                std::string err;
                auto f = jsonutil::ReadFile(file, &err, &b.texts[file], ContentRoot());
                if (!f) {
                    if (err.rfind(file, 0) == 0) err = ContentRelative(file) + err.substr(file.size());
                    Fail(ip, "included file " + err);
                }
                if (!f->is_object() || !f->contains("objects") || !(*f)["objects"].is_array())
                    Fail(ip, "included file " +
                                 jsonutil::Located(ContentRelative(file), b.texts[file], "/objects") +
                                 ": /objects: expected an array of objects");
                for (auto& [key, v] : f->items())
                    if (key != "objects")
                        Fail(ip,
                             "included file " +
                                 jsonutil::Located(ContentRelative(file), b.texts[file], "/" + Escape(key)) +
                                 ": /" + Escape(key) + ": a fragment holds only \"objects\"");
                const Json& fo = (*f)["objects"];
                for (std::size_t k = 0; k < fo.size(); ++k) {
                    b.merged.push_back(fo[k]);
                    b.origins.push_back({file, k});
                }
            });
    }
    for (std::size_t k = 0; k < j["objects"].size(); ++k) {
        b.merged.push_back(j["objects"][k]);
        b.origins.push_back({b.where, k});
    }
}

void ReadNavigation(const Json& j, Build& b) {
    if (!j.contains("navigation")) return;
    BuiltScene& out = b.out;
    const Json& n = j["navigation"];
    if (!n.is_object()) Fail("/navigation", Expect("an object", n));
    out.hasNavigation = true;
    for (auto& [k, v] : n.items())
        Step(b, [&] {
            float* f = k == "agentRadius"   ? &out.navigation.agentRadius
                       : k == "agentHeight" ? &out.navigation.agentHeight
                       : k == "agentClimb"  ? &out.navigation.agentClimb
                       : k == "agentSlope"  ? &out.navigation.agentSlope
                       : k == "cellSize"    ? &out.navigation.cellSize
                       : k == "cellHeight"  ? &out.navigation.cellHeight
                                            : nullptr;
            if (!f) Fail("/navigation/" + Escape(k), "unknown navigation setting \"" + k + "\"");
            if (!jsonutil::ToFloat(v, *f) || *f <= 0)
                Fail("/navigation/" + Escape(k), Expect("a positive number", v));
        });
}

// The render block is checked here, off the frame thread, so a bad one fails the load before the old scene
// ends.
void ReadRender(const Json& j, Build& b) {
    if (!j.contains("render")) return;
    const Json& r = j["render"];
    if (!r.is_object()) Fail("/render", Expect("an object", r));
    RenderSettingsState& st = b.out.render;
    struct Key {
        const char* name;
        const TypeInfo& type;
        void* field;
    };
    const Key keys[] = {{"fog", TypeOf<bool>(), &st.fog},
                        {"fogColor", TypeOf<Color>(), &st.fogColor},
                        {"fogMode", TypeOf<FogMode>(), &st.fogMode},
                        {"fogDensity", TypeOf<float>(), &st.fogDensity},
                        {"fogStartDistance", TypeOf<float>(), &st.fogStartDistance},
                        {"fogEndDistance", TypeOf<float>(), &st.fogEndDistance},
                        {"ambientLight", TypeOf<Color>(), &st.ambientLight}};
    for (auto& [k, v] : r.items())
        Step(b, [&] {
            const Key* key = nullptr;
            for (auto& kk : keys)
                if (k == kk.name) key = &kk;
            if (!key) {
                std::string names;
                for (auto& kk : keys)
                    names += (names.empty() ? "" : ", ") + std::string(kk.name);
                Fail("/render/" + Escape(k),
                     "unknown render setting \"" + k + "\"; expected one of " + names);
            }
            LoadValue(key->type, v, key->field, "/render/" + Escape(k), b.ctx);
            b.out.renderKeys.push_back(k);
        });
}

// Pass 1: objects and components, so that references may point forward. Every entry of the merged list gets
// an object, even a faulty one a check goes on past, so that objects and entries keep the same indices.
void CreateObjects(Build& b) {
    static const char* kObjectKeys[] = {
        "id",     "name",     "tag",      "layer", "active",    "static", "surviveSceneLoads",
        "parent", "position", "rotation", "scale", "components"};
    for (std::size_t i = 0; i < b.merged.size(); ++i) {
        const Json& o = b.merged[i];
        std::string ptr = "/objects/" + std::to_string(i);
        if (!o.is_object()) {
            Step(b, [&] { Fail(ptr, Expect("an object", o)); });
            b.out.objects.push_back(std::make_shared<GameObject>("", ""));
            continue;
        }
        for (auto& [key, v] : o.items()) {
            bool known = false;
            for (auto* k : kObjectKeys)
                known = known || key == k;
            if (!known)
                Step(b, [&] { Fail(ptr + "/" + Escape(key), "unknown object entry \"" + key + "\""); });
            (void)v;
        }
        std::string id;
        bool registered = Step(b, [&] {
            if (!o.contains("id") || !o["id"].is_string() || o["id"].get<std::string>().empty())
                Fail(ptr + "/id", "expected a non-empty string id");
            id = o["id"];
            if (b.ids.count(id)) Fail(ptr + "/id", "duplicate id \"" + id + "\"");
        });
        std::string nm = id;
        Step(b, [&] {
            if (o.contains("name")) {
                if (!o["name"].is_string()) Fail(ptr + "/name", Expect("a string", o["name"]));
                nm = o["name"];
            }
        });
        auto g = std::make_shared<GameObject>(id, nm);
        if (registered) b.ids[id] = g.get();
        Step(b, [&] {
            if (o.contains("tag")) {
                if (!o["tag"].is_string()) Fail(ptr + "/tag", Expect("a string", o["tag"]));
                g->SetTagUnchecked(o["tag"]);
            }
        });
        Step(b, [&] {
            if (o.contains("layer")) {
                int layer = -1;
                if (!jsonutil::ToInt(o["layer"], layer) || layer < 0 || layer > 31)
                    Fail(ptr + "/layer", "expected a layer number from 0 to 31");
                g->layer = layer;
            }
        });
        auto flag = [&](const char* k, bool def) {
            bool value = def;
            Step(b, [&] {
                if (!o.contains(k)) return;
                if (!o[k].is_boolean()) Fail(ptr + "/" + k, Expect("true or false", o[k]));
                value = o[k].get<bool>();
            });
            return value;
        };
        g->SetActiveFlagOnly(flag("active", true));
        g->isStatic = flag("static", false);
        g->SetSurviveSceneLoads(flag("surviveSceneLoads", false));
        Vector3 pos(0), scale(1);
        Quaternion rot(1, 0, 0, 0);
        if (o.contains("position"))
            Step(b, [&] { LoadValue(TypeOf<Vector3>(), o["position"], &pos, ptr + "/position", b.ctx); });
        if (o.contains("rotation"))
            Step(b, [&] { LoadValue(TypeOf<Quaternion>(), o["rotation"], &rot, ptr + "/rotation", b.ctx); });
        if (o.contains("scale"))
            Step(b, [&] { LoadValue(TypeOf<Vector3>(), o["scale"], &scale, ptr + "/scale", b.ctx); });
        g->transform().SetLocalPosition(pos);
        g->transform().SetLocalRotation(rot);
        g->transform().SetLocalScale(scale);
        if (o.contains("components")) {
            const Json& cs = o["components"];
            if (!cs.is_array()) Step(b, [&] { Fail(ptr + "/components", Expect("an array", cs)); });
            for (std::size_t k = 0; cs.is_array() && k < cs.size(); ++k)
                Step(b, [&] {
                    std::string cptr = ptr + "/components/" + std::to_string(k);
                    const Json& cj = cs[k];
                    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                        Fail(cptr + "/type", "expected a component type name");
                    std::string type = cj["type"];
                    const ClassDesc* d = ComponentRegistry::Get().Find(type);
                    if (!d || !d->create) Fail(cptr + "/type", "unknown component type \"" + type + "\"");
                    std::shared_ptr<Component> c = d->create();
                    g->AddComponentShared(c);
                    b.pending.push_back({c.get(), &cj, cptr});
                    if (cj.contains("enabled")) {
                        if (!cj["enabled"].is_boolean()) {
                            b.failed.insert(c.get());
                            Fail(cptr + "/enabled", Expect("true or false", cj["enabled"]));
                        }
                        c->SetEnabledSilently(cj["enabled"]);
                    }
                });
        }
        b.out.objects.push_back(g);
    }
}

// Pass 2: parents. The links are read and checked as indices first (dangling ids, cycles, depth), in time
// linear in the objects, before any transform is touched; a chain deeper than kMaxHierarchyDepth is refused
// with its place in the file.
void SetParents(Build& b) {
    const std::size_t n = b.merged.size();
    std::unordered_map<const GameObject*, std::size_t> index;
    index.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        index[b.out.objects[i].get()] = i;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> parentOf(n, kNone);
    std::vector<std::string> parentId(n);
    auto ptrOf = [](std::size_t i) { return "/objects/" + std::to_string(i) + "/parent"; };
    for (std::size_t i = 0; i < n; ++i)
        Step(b, [&] {
            const Json& o = b.merged[i];
            if (!o.is_object() || !o.contains("parent") || o["parent"].is_null()) return;
            std::string ptr = ptrOf(i);
            std::string pid;
            if (o["parent"].is_string())
                pid = o["parent"];
            else if (o["parent"].is_object() && o["parent"].contains("object") &&
                     o["parent"]["object"].is_string())
                pid = o["parent"]["object"];
            else
                Fail(ptr, Expect("the id of the parent object", o["parent"]));
            auto it = b.ids.find(pid);
            if (it == b.ids.end()) Fail(ptr, "dangling reference: no object with id \"" + pid + "\"");
            if (index[it->second] == i) Fail(ptr, "parent \"" + pid + "\" would make a cycle");
            parentOf[i] = index[it->second];
            parentId[i] = pid;
        });
    // Depth of each object (a root is 1), each chain walked once; 0 = not known yet.
    constexpr std::size_t kWalking = static_cast<std::size_t>(-1);
    std::vector<std::size_t> depth(n, 0);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i) {
        chain.clear();
        std::size_t k = i;
        while (k != kNone && depth[k] == 0) {
            depth[k] = kWalking;
            chain.push_back(k);
            k = parentOf[k];
        }
        if (k != kNone && depth[k] == kWalking) {
            std::size_t last = chain.back();
            Step(b, [&] { Fail(ptrOf(last), "parent \"" + parentId[last] + "\" would make a cycle"); });
            // A check goes on with the cycle cut at the link it reported, walking this chain again.
            parentOf[last] = kNone;
            for (std::size_t c : chain)
                depth[c] = 0;
            --i;
            continue;
        }
        std::size_t d = k == kNone ? 0 : depth[k];
        for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
            depth[*c] = ++d;
            if (d > kMaxHierarchyDepth) {
                Step(b, [&] {
                    Fail(ptrOf(*c), "the hierarchy is deeper than the limit of " +
                                        std::to_string(kMaxHierarchyDepth) + " levels");
                });
                // Checking: the object too deep starts a chain of its own.
                parentOf[*c] = kNone;
                depth[*c] = d = 1;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (parentOf[i] != kNone)
            b.out.objects[i]->transform().SetParent(&b.out.objects[parentOf[i]]->transform(), false);
}

// Parents before children, as creation order requires; otherwise file order. Iterative, so a deep chain
// cannot exhaust the stack.
void OrderParentsFirst(BuiltScene& out) {
    std::vector<std::shared_ptr<GameObject>> ordered;
    ordered.reserve(out.objects.size());
    std::vector<bool> placed(out.objects.size(), false);
    std::unordered_map<GameObject*, std::size_t> index;
    for (std::size_t i = 0; i < out.objects.size(); ++i)
        index[out.objects[i].get()] = i;
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < out.objects.size(); ++i) {
        chain.clear();
        // Climbs from an object to its root or to an ancestor already placed. It ends only because
        // SetParents has refused cycles, so that step must come first.
        for (std::size_t k = i; !placed[k];) {
            chain.push_back(k);
            Transform* p = out.objects[k]->transform().parent();
            if (!p) break;
            k = index[&p->gameObject()];
        }
        // Walked backwards to put the topmost ancestor first. For a file that lists a child before
        // its parent, the chain is child, parent and the result is parent, child.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (placed[*it]) continue;
            placed[*it] = true;
            ordered.push_back(out.objects[*it]);
        }
    }
    // From here on objects[i] need not match merged[i]; later steps go through pending and ids
    // instead.
    out.objects = std::move(ordered);
}

// Pass 3: fields, now that every reference can be resolved; then each component checks its level data.
void LoadFields(Build& b) {
    for (auto& pd : b.pending) {
        const ClassDesc& d = pd.c->Desc();
        for (auto& [key, value] : pd.j->items()) {
            if (key == "type" || key == "enabled") continue;
            bool ok = Step(b, [&] {
                const FieldDesc* f = d.FindField(key);
                if (!f) Fail(pd.ptr + "/" + Escape(key), "unknown field \"" + key + "\" of " + d.name);
                LoadValue(*f->type, value, f->access(d.self(pd.c)), pd.ptr + "/" + Escape(key), b.ctx);
                if (f->file && value.is_string())
                    CheckAssetFile(value.get<std::string>(), pd.ptr + "/" + Escape(key), b.ctx);
            });
            if (!ok) b.failed.insert(pd.c);
        }
    }
}

void ValidateComponents(Build& b) {
    for (auto& pd : b.pending) {
        // A component with a field in error would warn about what the error already says.
        if (b.failed.count(pd.c)) continue;
        LevelWarnings w(b.out.warnings, b.where, pd.c->gameObject(), *pd.c);
        pd.c->Validate(w);
    }
}

// Points an error at the file the object came from, with its own index there, its line and column, and the
// object's id and component type, so that the message leads straight to the field.
std::string Locate(const LoadError& e, const Build& b) {
    std::string file = b.where, ptr = e.pointer, who;
    if (ptr.rfind("/objects/", 0) == 0) {
        std::size_t end = ptr.find('/', 9);
        std::string index = ptr.substr(9, end == std::string::npos ? std::string::npos : end - 9);
        std::size_t i =
            index.find_first_not_of("0123456789") == std::string::npos && !index.empty() && index.size() < 10
                ? std::stoul(index)
                : b.origins.size();
        if (i < b.origins.size()) {
            file = b.origins[i].file;
            std::string rest = end == std::string::npos ? "" : ptr.substr(end);
            ptr = "/objects/" + std::to_string(b.origins[i].index) + rest;
            const Json& o = b.merged[i];
            if (o.is_object() && o.contains("id") && o["id"].is_string() &&
                !o["id"].get<std::string>().empty())
                who = "object \"" + o["id"].get<std::string>() + "\", ";
            // The component the pointer goes into, by its type.
            if (rest.rfind("/components/", 0) == 0 && o.is_object() && o.contains("components") &&
                o["components"].is_array()) {
                std::size_t cend = rest.find('/', 12);
                std::string ci = rest.substr(12, cend == std::string::npos ? std::string::npos : cend - 12);
                if (!ci.empty() && ci.size() < 10 &&
                    ci.find_first_not_of("0123456789") == std::string::npos) {
                    std::size_t k = std::stoul(ci);
                    const Json& cs = o["components"];
                    if (k < cs.size() && cs[k].is_object() && cs[k].contains("type") &&
                        cs[k]["type"].is_string())
                        who += cs[k]["type"].get<std::string>() + ", ";
                }
            }
        }
    }
    auto text = b.texts.find(file);
    std::string where = ContentRelative(file);
    if (text != b.texts.end())
        where = b.locators.try_emplace(file, text->second).first->second.Located(where, ptr);
    return where + ": " + who + (ptr.empty() ? "/" : ptr) + ": " + e.message;
}

} // namespace

namespace {

// The build of a load (errors null: the first error ends it) or of a check (every error it can go on past
// is kept in errors, located, and out keeps what was built and the warnings).
bool RunBuild(const std::string& text, const std::string& where, const std::string& name, BuiltScene& out,
              std::string* error, std::vector<std::string>* errors) {
    auto j = jsonutil::Parse(text, ContentRelative(where), error);
    if (!j) {
        if (errors && error) errors->push_back(*error);
        return false;
    }
    out = BuiltScene{};
    out.name = name;
    out.path = where;
    out.files.push_back(where);
    Build b(where, out);
    b.texts[where] = text;
    std::vector<LoadError> kept;
    if (errors) b.errors = &kept;
    auto report = [&] {
        for (const LoadError& e : kept)
            errors->push_back(Locate(e, b));
        for (const LoadError& w : b.located)
            out.warnings.push_back(Locate(w, b));
    };
    try {
        CheckTopLevel(*j, b);
        MergeObjects(*j, b);
        Step(b, [&] { ReadNavigation(*j, b); });
        Step(b, [&] { ReadRender(*j, b); });
        CreateObjects(b);
        SetParents(b);
        OrderParentsFirst(out);
        LoadFields(b);
        ValidateComponents(b);
        for (const LoadError& w : b.located)
            out.warnings.push_back(Locate(w, b));
    } catch (const LoadError& e) {
        if (errors) {
            kept.push_back(e);
            report();
            if (error) *error = errors->empty() ? "" : errors->front();
            return false;
        }
        if (error) *error = Locate(e, b);
        out = BuiltScene{};
        return false;
    } catch (const TooManyErrors&) {
        report();
        errors->push_back(ContentRelative(where) + ": the check of this file stopped after " +
                          std::to_string(kMaxCheckErrors) + " errors");
        if (error) *error = errors->front();
        return false;
    } catch (const std::exception& e) {
        std::string m = ContentRelative(where) + ": the level could not be built: " + jsonutil::Reason(e);
        if (errors) {
            report();
            errors->push_back(m);
        }
        if (error) *error = m;
        if (!errors) out = BuiltScene{};
        return false;
    }
    if (!kept.empty()) {
        for (const LoadError& e : kept)
            errors->push_back(Locate(e, b));
        if (error) *error = errors->front();
        return false;
    }
    return true;
}

} // namespace

bool BuildSceneFromText(const std::string& text, const std::string& where, const std::string& name,
                        BuiltScene& out, std::string* error) {
    return RunBuild(text, where, name, out, error, nullptr);
}

bool BuildSceneFromFile(const std::string& path, const std::string& name, BuiltScene& out, std::string* error,
                        const std::function<void(float)>& progress) {
    auto read = jsonutil::ReadText(path, error);
    if (!read) {
        // As with fragments, a full path at the start of the message is shortened to the
        // content-relative one.
        if (error && error->rfind(path, 0) == 0) *error = ContentRelative(path) + error->substr(path.size());
        return false;
    }
    std::string text = std::move(*read);
    // The callback is optional, hence the test. It gets 0.3 once the text is read and 0.9 after
    // the build, whether that succeeded or not; an unreadable file returns before either call.
    if (progress) progress(0.3f);
    bool ok = BuildSceneFromText(text, path, name, out, error);
    if (progress) progress(0.9f);
    return ok;
}

bool CheckSceneFile(const std::string& path, const std::string& name, BuiltScene& out,
                    std::vector<std::string>& errors) {
    std::string error;
    auto read = jsonutil::ReadText(path, &error);
    if (!read) {
        if (error.rfind(path, 0) == 0) error = ContentRelative(path) + error.substr(path.size());
        errors.push_back(error);
        return false;
    }
    return RunBuild(*read, path, name, out, &error, &errors);
}

bool CheckSceneText(const std::string& text, const std::string& where, const std::string& name,
                    BuiltScene& out, std::vector<std::string>& errors) {
    std::string error;
    return RunBuild(text, where, name, out, &error, &errors);
}

void ApplyRenderSettings(const BuiltScene& s, RenderSettingsState& st) {
    for (const std::string& k : s.renderKeys) {
        if (k == "fog")
            st.fog = s.render.fog;
        else if (k == "fogColor")
            st.fogColor = s.render.fogColor;
        else if (k == "fogMode")
            st.fogMode = s.render.fogMode;
        else if (k == "fogDensity")
            st.fogDensity = s.render.fogDensity;
        else if (k == "fogStartDistance")
            st.fogStartDistance = s.render.fogStartDistance;
        else if (k == "fogEndDistance")
            st.fogEndDistance = s.render.fogEndDistance;
        else if (k == "ambientLight")
            st.ambientLight = s.render.ambientLight;
    }
}

} // namespace kestrin
