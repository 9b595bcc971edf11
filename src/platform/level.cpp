#include "platform/level.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/json_util.h"
#include "platform/render.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

namespace kestrin {

using jsonutil::Json;
namespace fs = std::filesystem;

void LevelWarnings::Warn(const std::string& field, const std::string& consequence) {
    out_.push_back(file_ + ": object \"" + object_.id() + "\" (" + object_.name + "), " +
                   component_.ClassName() + "." + field + ": " + consequence);
}

namespace {

struct LoadError {
    std::string pointer;
    std::string message;
};

std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '~')
            o += "~0";
        else if (c == '/')
            o += "~1";
        else
            o += c;
    }
    return o;
}

struct Ctx {
    const std::string& file;
    std::unordered_map<std::string, GameObject*>& ids;
    std::vector<std::string>& warnings;
};

[[noreturn]] void Fail(const std::string& ptr, const std::string& msg) { throw LoadError{ptr, msg}; }

std::string Expect(const char* what, const Json& j) {
    return std::string("expected ") + what + ", found " + jsonutil::KindName(j);
}

GameObject* ResolveObject(const Json& j, const std::string& ptr, Ctx& ctx) {
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
        Fail(ptr, Expect("{\"object\": id}", j));
    std::string id = j["object"];
    auto it = ctx.ids.find(id);
    if (it == ctx.ids.end()) Fail(ptr + "/object", "dangling reference: no object with id \"" + id + "\"");
    return it->second;
}

void LoadValue(const TypeInfo& t, const Json& j, void* p, const std::string& ptr, Ctx& ctx);

void LoadRecord(const std::vector<FieldDesc>& fields, const Json& j, void* owner, const std::string& ptr,
                Ctx& ctx, const std::string& className) {
    if (!j.is_object()) Fail(ptr, Expect("an object", j));
    for (auto& [key, value] : j.items()) {
        const FieldDesc* f = nullptr;
        for (auto& fd : fields)
            if (fd.name == key) f = &fd;
        if (!f) Fail(ptr + "/" + Escape(key), "unknown field \"" + key + "\" of " + className);
        LoadValue(*f->type, value, f->access(owner), ptr + "/" + Escape(key), ctx);
    }
}

void LoadValue(const TypeInfo& t, const Json& j, void* p, const std::string& ptr, Ctx& ctx) {
    switch (t.kind) {
    case TypeKind::Bool:
        if (!j.is_boolean()) Fail(ptr, Expect("true or false", j));
        *static_cast<bool*>(p) = j.get<bool>();
        return;
    case TypeKind::Int:
        if (j.is_number_integer())
            *static_cast<int*>(p) = j.get<int>();
        else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>())
            *static_cast<int*>(p) = static_cast<int>(j.get<double>());
        else
            Fail(ptr, Expect("an integer", j));
        return;
    case TypeKind::Float:
        if (!j.is_number()) Fail(ptr, Expect("a number", j));
        *static_cast<float*>(p) = j.get<float>();
        return;
    case TypeKind::String:
        if (!j.is_string()) Fail(ptr, Expect("a string", j));
        *static_cast<std::string*>(p) = j.get<std::string>();
        return;
    case TypeKind::Vec2:
        if (!jsonutil::ToVec2(j, *static_cast<Vector2*>(p))) Fail(ptr, Expect("[x, y]", j));
        return;
    case TypeKind::Vec3:
        if (!jsonutil::ToVec3(j, *static_cast<Vector3*>(p))) Fail(ptr, Expect("[x, y, z]", j));
        return;
    case TypeKind::Vec4:
        if (!jsonutil::ToVec4(j, *static_cast<Vector4*>(p))) Fail(ptr, Expect("[x, y, z, w]", j));
        return;
    case TypeKind::Quat: {
        Vector3 e;
        Vector4 q;
        if (jsonutil::ToVec3(j, e))
            *static_cast<Quaternion*>(p) = Euler(e);
        else if (jsonutil::ToVec4(j, q))
            *static_cast<Quaternion*>(p) = glm::normalize(Quaternion(q.w, q.x, q.y, q.z));
        else
            Fail(ptr, Expect("Euler angles [x, y, z] or a quaternion [x, y, z, w]", j));
        return;
    }
    case TypeKind::Color:
        if (!jsonutil::ToColor(j, *static_cast<Color*>(p)))
            Fail(ptr, Expect("a colour [r, g, b] or [r, g, b, a]", j));
        return;
    case TypeKind::Enum: {
        if (!j.is_string()) Fail(ptr, Expect("the name of a value", j));
        std::string n = j;
        std::string names;
        for (auto& e : *t.enumerators) {
            if (n == e.name) {
                t.setEnum(p, e.value);
                return;
            }
            names += (names.empty() ? "" : ", ") + std::string(e.name);
        }
        Fail(ptr, "unknown value \"" + n + "\"; expected one of " + names);
    }
    case TypeKind::ObjectRef:
    case TypeKind::TransformRef:
        if (j.is_null()) {
            t.setObject(p, nullptr);
            return;
        }
        t.setObject(p, ResolveObject(j, ptr, ctx));
        return;
    case TypeKind::ComponentRef: {
        if (j.is_null()) {
            t.setComponent(p, nullptr);
            return;
        }
        GameObject* g = ResolveObject(j, ptr, ctx);
        std::string need = t.componentClass();
        std::string type =
            j.contains("component") && j["component"].is_string() ? j["component"].get<std::string>() : "";
        for (auto& c : g->components()) {
            if (!type.empty() && c->ClassName() != type) continue;
            if (t.setComponent(p, c.get())) return;
            if (!type.empty()) Fail(ptr + "/component", "component " + type + " is not a " + need);
        }
        Fail(ptr, "dangling reference: object \"" + g->id() + "\" has no component " +
                      (type.empty() ? (need.empty() ? std::string("at all") : need) : type));
    }
    case TypeKind::Asset: {
        if (j.is_null()) {
            t.setAsset(p, nullptr, "");
            return;
        }
        if (!j.is_string()) Fail(ptr, Expect("the path of an asset under content/", j));
        std::string path = j;
        if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/'))
            Fail(ptr, "asset path \"" + path + "\" must stay inside the content folder");
        std::string err;
        auto a = AssetRegistry::Get().Load(t.assetKind, path, &err);
        if (!a) Fail(ptr, "asset \"" + path + "\" (" + t.assetKind + "): " + err);
        t.setAsset(p, a, path);
        return;
    }
    case TypeKind::List: {
        if (!j.is_array()) Fail(ptr, Expect("an array", j));
        t.listResize(p, j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            LoadValue(*t.element, j[i], t.listAt(p, i), ptr + "/" + std::to_string(i), ctx);
        return;
    }
    case TypeKind::Record:
        LoadRecord(*t.fields, j, p, ptr, ctx, t.name);
        return;
    case TypeKind::Binding: {
        auto* b = static_cast<Binding*>(p);
        if (!j.is_object() || !j.contains("op") || !j["op"].is_string())
            Fail(ptr, Expect("{\"object\", \"component\", \"op\", \"arg\"}", j));
        GameObject* g = ResolveObject(j, ptr, ctx);
        std::string type = j.value("component", "");
        Component* target = nullptr;
        for (auto& c : g->components())
            if (type.empty() || c->ClassName() == type) {
                target = c.get();
                break;
            }
        if (!target)
            Fail(ptr + "/component",
                 "dangling reference: object \"" + g->id() + "\" has no component " + type);
        b->target = Ref<Component>(target);
        b->op = j["op"];
        if (!target->Desc().FindOp(b->op))
            Fail(ptr + "/op", target->ClassName() + " has no operation \"" + b->op + "\"");
        b->hasArg = j.contains("arg") && !j["arg"].is_null();
        if (b->hasArg) b->arg = j["arg"].is_string() ? j["arg"].get<std::string>() : j["arg"].dump();
        return;
    }
    }
}

void* SelfOf(Component& c) { return c.Desc().self(&c); }
const void* SelfOf(const Component& c) { return c.Desc().self(const_cast<Component*>(&c)); }

std::string& ContentRoot() {
    static std::string root;
    return root;
}

// Where each object of a scene came from: the scene file itself or one of its included fragments.
struct Origin {
    std::string file;
    std::size_t index;
};

} // namespace

bool BuildSceneFromText(const std::string& text, const std::string& where, const std::string& name,
                        BuiltScene& out, std::string* error) {
    auto j = jsonutil::Parse(text, where, error);
    if (!j) return false;
    out = BuiltScene{};
    out.name = name;
    out.path = where;
    std::unordered_map<std::string, GameObject*> ids;
    Ctx ctx{where, ids, out.warnings};
    struct Pending {
        Component* c;
        const Json* j;
        std::string ptr;
    };
    std::vector<Pending> pending;
    std::vector<Origin> origins;
    Json merged = Json::array();
    try {
        if (!j->is_object()) Fail("", Expect("an object with \"objects\"", *j));
        if (!j->contains("objects") || !(*j)["objects"].is_array())
            Fail("/objects", "expected an array of objects");
        for (auto& [key, v] : j->items()) {
            if (key != "objects" && key != "navigation" && key != "render" && key != "include")
                Fail("/" + Escape(key), "unknown top-level entry \"" + key + "\"");
            (void)v;
        }
        // Fragments: level files under content/ whose objects join this scene, before its own.
        if (j->contains("include")) {
            const Json& inc = (*j)["include"];
            if (!inc.is_array()) Fail("/include", Expect("an array of level file paths under content/", inc));
            for (std::size_t i = 0; i < inc.size(); ++i) {
                std::string ip = "/include/" + std::to_string(i);
                if (!inc[i].is_string()) Fail(ip, Expect("a path under content/", inc[i]));
                std::string rel = inc[i];
                if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
                    Fail(ip, "included file \"" + rel + "\" must stay inside the content folder");
                std::string file = ContentRoot() + "/" + rel;
                std::string err;
                auto f = jsonutil::ReadFile(file, &err);
                if (!f) Fail(ip, err);
                if (!f->is_object() || !f->contains("objects") || !(*f)["objects"].is_array())
                    Fail(ip, file + ": /objects: expected an array of objects");
                for (auto& [key, v] : f->items())
                    if (key != "objects")
                        Fail(ip, file + ": /" + key + ": a fragment holds only \"objects\"");
                const Json& fo = (*f)["objects"];
                for (std::size_t k = 0; k < fo.size(); ++k) {
                    merged.push_back(fo[k]);
                    origins.push_back({file, k});
                }
            }
        }
        for (std::size_t k = 0; k < (*j)["objects"].size(); ++k) {
            merged.push_back((*j)["objects"][k]);
            origins.push_back({where, k});
        }
        if (j->contains("navigation")) {
            const Json& n = (*j)["navigation"];
            if (!n.is_object()) Fail("/navigation", Expect("an object", n));
            out.hasNavigation = true;
            for (auto& [k, v] : n.items()) {
                float* f = k == "agentRadius"   ? &out.navigation.agentRadius
                           : k == "agentHeight" ? &out.navigation.agentHeight
                           : k == "agentClimb"  ? &out.navigation.agentClimb
                           : k == "agentSlope"  ? &out.navigation.agentSlope
                           : k == "cellSize"    ? &out.navigation.cellSize
                           : k == "cellHeight"  ? &out.navigation.cellHeight
                                                : nullptr;
                if (!f) Fail("/navigation/" + Escape(k), "unknown navigation setting \"" + k + "\"");
                if (!v.is_number() || v.get<float>() <= 0)
                    Fail("/navigation/" + Escape(k), Expect("a positive number", v));
                *f = v.get<float>();
            }
        }
        if (j->contains("render")) {
            if (!(*j)["render"].is_object()) Fail("/render", Expect("an object", (*j)["render"]));
            out.hasRender = true;
            out.renderJson = (*j)["render"].dump();
        }
        const Json& objs = merged;
        static const char* kObjectKeys[] = {
            "id",     "name",     "tag",      "layer", "active",    "static", "surviveSceneLoads",
            "parent", "position", "rotation", "scale", "components"};
        // Pass 1: objects and components, so that references may point forward.
        for (std::size_t i = 0; i < objs.size(); ++i) {
            const Json& o = objs[i];
            std::string ptr = "/objects/" + std::to_string(i);
            if (!o.is_object()) Fail(ptr, Expect("an object", o));
            for (auto& [key, v] : o.items()) {
                bool known = false;
                for (auto* k : kObjectKeys)
                    known = known || key == k;
                if (!known) Fail(ptr + "/" + Escape(key), "unknown object entry \"" + key + "\"");
                (void)v;
            }
            if (!o.contains("id") || !o["id"].is_string() || o["id"].get<std::string>().empty())
                Fail(ptr + "/id", "expected a non-empty string id");
            std::string id = o["id"];
            if (ids.count(id)) Fail(ptr + "/id", "duplicate id \"" + id + "\"");
            std::string nm = id;
            if (o.contains("name")) {
                if (!o["name"].is_string()) Fail(ptr + "/name", Expect("a string", o["name"]));
                nm = o["name"];
            }
            auto g = std::make_shared<GameObject>(id, nm);
            ids[id] = g.get();
            if (o.contains("tag")) {
                if (!o["tag"].is_string()) Fail(ptr + "/tag", Expect("a string", o["tag"]));
                g->SetTagUnchecked(o["tag"]);
            }
            if (o.contains("layer")) {
                if (!o["layer"].is_number_integer() || o["layer"].get<int>() < 0 ||
                    o["layer"].get<int>() > 31)
                    Fail(ptr + "/layer", "expected a layer number from 0 to 31");
                g->layer = o["layer"];
            }
            auto flag = [&](const char* k, bool def) {
                if (!o.contains(k)) return def;
                if (!o[k].is_boolean()) Fail(ptr + "/" + k, Expect("true or false", o[k]));
                return o[k].get<bool>();
            };
            g->SetActiveFlagOnly(flag("active", true));
            g->isStatic = flag("static", false);
            g->SetSurviveSceneLoads(flag("surviveSceneLoads", false));
            Vector3 pos(0), scale(1);
            Quaternion rot(1, 0, 0, 0);
            if (o.contains("position"))
                LoadValue(TypeOf<Vector3>(), o["position"], &pos, ptr + "/position", ctx);
            if (o.contains("rotation"))
                LoadValue(TypeOf<Quaternion>(), o["rotation"], &rot, ptr + "/rotation", ctx);
            if (o.contains("scale")) LoadValue(TypeOf<Vector3>(), o["scale"], &scale, ptr + "/scale", ctx);
            g->transform().SetLocalPosition(pos);
            g->transform().SetLocalRotation(rot);
            g->transform().SetLocalScale(scale);
            if (o.contains("components")) {
                const Json& cs = o["components"];
                if (!cs.is_array()) Fail(ptr + "/components", Expect("an array", cs));
                for (std::size_t k = 0; k < cs.size(); ++k) {
                    std::string cptr = ptr + "/components/" + std::to_string(k);
                    const Json& cj = cs[k];
                    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                        Fail(cptr + "/type", "expected a component type name");
                    std::string type = cj["type"];
                    const ClassDesc* d = ComponentRegistry::Get().Find(type);
                    if (!d || !d->create) Fail(cptr + "/type", "unknown component type \"" + type + "\"");
                    std::shared_ptr<Component> c = d->create();
                    if (cj.contains("enabled")) {
                        if (!cj["enabled"].is_boolean())
                            Fail(cptr + "/enabled", Expect("true or false", cj["enabled"]));
                        c->SetEnabledSilently(cj["enabled"]);
                    }
                    g->AddComponentShared(c);
                    pending.push_back({c.get(), &cj, cptr});
                }
            }
            out.objects.push_back(g);
        }
        // Pass 2: parents.
        for (std::size_t i = 0; i < objs.size(); ++i) {
            const Json& o = objs[i];
            if (!o.contains("parent") || o["parent"].is_null()) continue;
            std::string ptr = "/objects/" + std::to_string(i) + "/parent";
            std::string pid;
            if (o["parent"].is_string())
                pid = o["parent"];
            else if (o["parent"].is_object() && o["parent"].contains("object") &&
                     o["parent"]["object"].is_string())
                pid = o["parent"]["object"];
            else
                Fail(ptr, Expect("the id of the parent object", o["parent"]));
            auto it = ids.find(pid);
            if (it == ids.end()) Fail(ptr, "dangling reference: no object with id \"" + pid + "\"");
            GameObject* child = out.objects[i].get();
            if (it->second == child || it->second->transform().IsChildOf(child->transform()))
                Fail(ptr, "parent \"" + pid + "\" would make a cycle");
            child->transform().SetParent(&it->second->transform(), false);
        }
        // Parents before children, as creation order requires; otherwise file order.
        std::vector<std::shared_ptr<GameObject>> ordered;
        std::vector<bool> placed(out.objects.size(), false);
        std::unordered_map<GameObject*, std::size_t> index;
        for (std::size_t i = 0; i < out.objects.size(); ++i)
            index[out.objects[i].get()] = i;
        std::function<void(std::size_t)> place = [&](std::size_t i) {
            if (placed[i]) return;
            if (Transform* p = out.objects[i]->transform().parent()) place(index[&p->gameObject()]);
            placed[i] = true;
            ordered.push_back(out.objects[i]);
        };
        for (std::size_t i = 0; i < out.objects.size(); ++i)
            place(i);
        out.objects = std::move(ordered);
        // Pass 3: fields, now that every reference can be resolved.
        for (auto& pd : pending) {
            const ClassDesc& d = pd.c->Desc();
            for (auto& [key, value] : pd.j->items()) {
                if (key == "type" || key == "enabled") continue;
                const FieldDesc* f = d.FindField(key);
                if (!f) Fail(pd.ptr + "/" + Escape(key), "unknown field \"" + key + "\" of " + d.name);
                LoadValue(*f->type, value, f->access(d.self(pd.c)), pd.ptr + "/" + Escape(key), ctx);
            }
        }
        for (auto& pd : pending) {
            LevelWarnings w(out.warnings, where, pd.c->gameObject(), *pd.c);
            pd.c->Validate(w);
        }
    } catch (const LoadError& e) {
        // Point at the file the object came from, with its own index there.
        std::string file = where, ptr = e.pointer;
        if (ptr.rfind("/objects/", 0) == 0) {
            std::size_t end = ptr.find('/', 9);
            std::size_t i = std::stoul(ptr.substr(9, end == std::string::npos ? std::string::npos : end - 9));
            if (i < origins.size()) {
                file = origins[i].file;
                ptr = "/objects/" + std::to_string(origins[i].index) +
                      (end == std::string::npos ? "" : ptr.substr(end));
            }
        }
        if (error) *error = file + ": " + (ptr.empty() ? "/" : ptr) + ": " + e.message;
        out = BuiltScene{};
        return false;
    } catch (const std::exception& e) {
        if (error) *error = where + ": " + e.what();
        out = BuiltScene{};
        return false;
    }
    return true;
}

bool BuildSceneFromFile(const std::string& path, const std::string& name, BuiltScene& out, std::string* error,
                        const std::function<void(float)>& progress) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    if (size > jsonutil::kMaxFileBytes) {
        if (error)
            *error = path + ": file is larger than the limit of " + std::to_string(jsonutil::kMaxFileBytes) +
                     " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (progress) progress(0.3f);
    bool ok = BuildSceneFromText(text, path, name, out, error);
    if (progress) progress(0.9f);
    return ok;
}

void ApplyRenderSettings(const BuiltScene& s) {
    if (!s.hasRender) return;
    Json j = Json::parse(s.renderJson);
    RenderState& r = Engine::Get().render();
    auto& st = r.settings;
    st.fog = j.value("fog", st.fog);
    if (j.contains("fogColor")) jsonutil::ToColor(j["fogColor"], st.fogColor);
    st.fogStartDistance = j.value("fogStartDistance", st.fogStartDistance);
    st.fogEndDistance = j.value("fogEndDistance", st.fogEndDistance);
    st.fogDensity = j.value("fogDensity", st.fogDensity);
    if (j.contains("ambientLight")) jsonutil::ToColor(j["ambientLight"], st.ambientLight);
}

// ---- Dump ----

namespace {
Json DumpValue(const TypeInfo& t, const void* p) {
    switch (t.kind) {
    case TypeKind::Bool:
        return *static_cast<const bool*>(p);
    case TypeKind::Int:
        return *static_cast<const int*>(p);
    case TypeKind::Float: {
        float f = *static_cast<const float*>(p);
        if (!std::isfinite(f)) return f > 0 ? "Infinity" : f < 0 ? "-Infinity" : "NaN";
        return f;
    }
    case TypeKind::String:
        return *static_cast<const std::string*>(p);
    case TypeKind::Vec2: {
        auto& v = *static_cast<const Vector2*>(p);
        return Json::array({v.x, v.y});
    }
    case TypeKind::Vec3: {
        auto& v = *static_cast<const Vector3*>(p);
        return Json::array({v.x, v.y, v.z});
    }
    case TypeKind::Vec4: {
        auto& v = *static_cast<const Vector4*>(p);
        return Json::array({v.x, v.y, v.z, v.w});
    }
    case TypeKind::Quat: {
        auto& q = *static_cast<const Quaternion*>(p);
        return Json::array({q.x, q.y, q.z, q.w});
    }
    case TypeKind::Color: {
        auto& c = *static_cast<const Color*>(p);
        return Json::array({c.r, c.g, c.b, c.a});
    }
    case TypeKind::Enum: {
        int v = t.getEnum(p);
        for (auto& e : *t.enumerators)
            if (e.value == v) return e.name;
        return v;
    }
    case TypeKind::ObjectRef:
    case TypeKind::TransformRef: {
        GameObject* g = t.getObject(p);
        return g ? Json{{"object", g->id()}} : Json();
    }
    case TypeKind::ComponentRef: {
        Component* c = t.getComponent(p);
        return c ? Json{{"object", c->gameObject().id()}, {"component", c->ClassName()}} : Json();
    }
    case TypeKind::Asset: {
        const std::string* s = t.getAssetPath(p);
        return s ? Json(*s) : Json();
    }
    case TypeKind::List: {
        Json a = Json::array();
        std::size_t n = t.listSize(p);
        for (std::size_t i = 0; i < n; ++i)
            a.push_back(DumpValue(*t.element, t.listAt(const_cast<void*>(p), i)));
        return a;
    }
    case TypeKind::Record: {
        Json o = Json::object();
        for (auto& f : *t.fields)
            o[f.name] = DumpValue(*f.type, f.Get(p));
        return o;
    }
    case TypeKind::Binding: {
        auto& b = *static_cast<const Binding*>(p);
        Component* c = b.target.get();
        Json o{{"op", b.op}};
        if (c) {
            o["object"] = c->gameObject().id();
            o["component"] = c->ClassName();
        }
        if (b.hasArg) o["arg"] = b.arg;
        return o;
    }
    }
    return Json();
}
} // namespace

std::string DumpState(const Engine& e) {
    Json objs = Json::array();
    for (auto& g : e.objects()) {
        const Transform& t = g->transform();
        Json o;
        o["id"] = g->id();
        o["name"] = g->name;
        o["tag"] = g->tag();
        o["layer"] = g->layer;
        o["active"] = g->activeSelf();
        o["activeInHierarchy"] = g->activeInHierarchy();
        o["static"] = g->isStatic;
        o["parent"] = t.parent() ? Json(t.parent()->gameObject().id()) : Json();
        Vector3 p = t.position(), lp = t.localPosition(), s = t.localScale(), eul = t.eulerAngles();
        Quaternion r = t.rotation();
        o["position"] = {p.x, p.y, p.z};
        o["localPosition"] = {lp.x, lp.y, lp.z};
        o["rotation"] = {r.x, r.y, r.z, r.w};
        o["eulerAngles"] = {eul.x, eul.y, eul.z};
        o["scale"] = {s.x, s.y, s.z};
        Json comps = Json::array();
        for (auto& c : g->components()) {
            Json cj;
            cj["type"] = c->ClassName();
            cj["enabled"] = c->enabled();
            const ClassDesc& d = c->Desc();
            const void* self = SelfOf(*c);
            for (auto& f : d.fields)
                cj[f.name] = DumpValue(*f.type, f.Get(self));
            // An agent's progress is run-time state of the navigation backend, not level data.
            if (auto* a = dynamic_cast<const NavAgent*>(c.get())) {
                Vector3 dst = a->destination(), v = a->velocity();
                float rem = a->remainingDistance();
                cj["progress"] = {{"destination", {dst.x, dst.y, dst.z}},
                                  {"remainingDistance", std::isfinite(rem) ? Json(rem) : Json("Infinity")},
                                  {"pathPending", a->pathPending()},
                                  {"velocity", {v.x, v.y, v.z}}};
            }
            comps.push_back(std::move(cj));
        }
        o["components"] = std::move(comps);
        objs.push_back(std::move(o));
    }
    Json root;
    root["frame"] = e.frameCount();
    root["time"] = e.time();
    root["objects"] = std::move(objs);
    return root.dump(2);
}

// ---- Copies ----

void CopyFields(const Component& src, Component& dst) {
    const ClassDesc& d = src.Desc();
    const void* s = SelfOf(src);
    void* t = SelfOf(dst);
    for (auto& f : d.fields)
        f.type->copy(f.access(t), f.Get(s));
    dst.SetEnabledSilently(src.enabled());
}

namespace {
void RemapValue(const TypeInfo& t, void* p, const std::vector<std::pair<GameObject*, GameObject*>>& map) {
    auto find = [&](GameObject* g) -> GameObject* {
        for (auto& [a, b] : map)
            if (a == g) return b;
        return nullptr;
    };
    switch (t.kind) {
    case TypeKind::ObjectRef:
    case TypeKind::TransformRef:
        if (GameObject* n = find(t.getObject(p))) t.setObject(p, n);
        return;
    case TypeKind::ComponentRef: {
        Component* c = t.getComponent(p);
        if (!c) return;
        GameObject* n = find(&c->gameObject());
        if (!n) return;
        // Same position among the copy's components.
        auto& from = c->gameObject().components();
        for (std::size_t i = 0; i < from.size() && i < n->components().size(); ++i)
            if (from[i].get() == c) t.setComponent(p, n->components()[i].get());
        return;
    }
    case TypeKind::List: {
        std::size_t n = t.listSize(p);
        for (std::size_t i = 0; i < n; ++i)
            RemapValue(*t.element, t.listAt(p, i), map);
        return;
    }
    case TypeKind::Record:
        for (auto& f : *t.fields)
            RemapValue(*f.type, f.access(p), map);
        return;
    case TypeKind::Binding: {
        auto* b = static_cast<Binding*>(p);
        Component* c = b->target.get();
        if (!c) return;
        GameObject* n = find(&c->gameObject());
        if (!n) return;
        auto& from = c->gameObject().components();
        for (std::size_t i = 0; i < from.size() && i < n->components().size(); ++i)
            if (from[i].get() == c) b->target = Ref<Component>(n->components()[i].get());
        return;
    }
    default:
        return;
    }
}
} // namespace

void RemapReferences(Component& c, const std::vector<std::pair<GameObject*, GameObject*>>& map) {
    const ClassDesc& d = c.Desc();
    void* self = SelfOf(c);
    for (auto& f : d.fields)
        RemapValue(*f.type, f.access(self), map);
}

// ---- Assets ----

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
            auto j = jsonutil::ReadFile(file, error);
            if (!j) return nullptr;
            auto obj = k->make();
            std::unordered_map<std::string, GameObject*> ids;
            std::vector<std::string> warnings;
            Ctx ctx{file, ids, warnings};
            try {
                LoadRecord(k->fields, *j, obj.get(), "", ctx, kind);
            } catch (const LoadError& e) {
                if (error) *error = file + ": " + (e.pointer.empty() ? "/" : e.pointer) + ": " + e.message;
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
