// Field values of level files: each described type read from JSON, every error at its JSON pointer.
#include "platform/level.h"
#include "platform/level_internal.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>

namespace kestrin::level {

// Turns parsed level JSON into the memory of described fields, and turns whatever goes wrong into
// errors and warnings that name their place. LoadRecord matches keys to fields and hands each
// value to LoadValue, which switches on the type's kind and calls LoadRecord or itself again for
// nested records and lists. The JSON pointer grows by one escaped key or index at each step, so
// Fail can throw at the exact value. Faults the run can go on with pass through CheckAssetFile and
// WarnAt instead, which rely on the shared content root and file-check switch.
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

void Fail(const std::string& ptr, const std::string& msg) { throw LoadError{ptr, msg}; }

std::string Expect(const char* what, const Json& j) {
    return std::string("expected ") + what + ", found " + jsonutil::KindName(j);
}

namespace {
// The id is looked up in ctx.ids, so an object must be in that map before a value naming it is
// loaded. A value of the wrong shape fails at its own pointer, an unknown id one step deeper, at
// /object.
GameObject* ResolveObject(const Json& j, const std::string& ptr, Ctx& ctx) {
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
        Fail(ptr, Expect("{\"object\": id}", j));
    std::string id = j["object"];
    auto it = ctx.ids.find(id);
    if (it == ctx.ids.end()) Fail(ptr + "/object", "dangling reference: no object with id \"" + id + "\"");
    return it->second;
}
} // namespace

// Only keys present in the JSON are written: a field the file leaves out keeps the value the owner
// already holds. A key that matches no field is an error rather than skipped, so a misspelt name
// stops the load.
void LoadRecord(const std::vector<FieldDesc>& fields, const Json& j, void* owner, const std::string& ptr,
                Ctx& ctx, const std::string& className) {
    if (!j.is_object()) Fail(ptr, Expect("an object", j));
    for (auto& [key, value] : j.items()) {
        const FieldDesc* f = nullptr;
        for (auto& fd : fields)
            if (fd.name == key) f = &fd;
        if (!f) Fail(ptr + "/" + Escape(key), "unknown field \"" + key + "\" of " + className);
        LoadValue(*f->type, value, f->access(owner), ptr + "/" + Escape(key), ctx);
        if (f->file && value.is_string())
            CheckAssetFile(value.get<std::string>(), ptr + "/" + Escape(key), ctx);
    }
}

void LoadValue(const TypeInfo& t, const Json& j, void* p, const std::string& ptr, Ctx& ctx) {
    switch (t.kind) {
    case TypeKind::Bool:
        if (!j.is_boolean()) Fail(ptr, Expect("true or false", j));
        *static_cast<bool*>(p) = j.get<bool>();
        return;
    case TypeKind::Int:
        if (!jsonutil::ToInt(j, *static_cast<int*>(p)))
            Fail(ptr, j.is_number() ? "the number " + j.dump() + " is not a whole number from " +
                                          std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX)
                                    : Expect("an integer", j));
        return;
    case TypeKind::Float:
        if (!jsonutil::ToFloat(j, *static_cast<float*>(p)))
            Fail(ptr, j.is_number() ? "the number " + j.dump() + " is beyond the range of a float"
                                    : Expect("a number", j));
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
        // The number of elements picks the meaning: three are Euler angles in degrees, four a
        // quaternion. The file puts w last while the GLM constructor takes it first, hence the
        // reordering, and normalizing lets a file hold rounded figures.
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
        // The list of names is gathered while searching, so that a value matching none of them can
        // be answered with all the choices.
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
        // With a class named, the first component of exactly that class decides: if the field
        // cannot hold it, the load fails. Without one, the first component that setComponent
        // accepts is taken, so the order of the object's components matters.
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
        // The test is on the text alone: two dots in a row are refused anywhere, so "a..b.png"
        // fails just as "../b.png" does.
        if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/'))
            Fail(ptr, "asset path \"" + path + "\" must stay inside the content folder");
        std::string err;
        std::shared_ptr<void> a;
        try {
            a = AssetRegistry::Get().Load(t.assetKind, path, &err);
        } catch (const std::exception& e) {
            // An asset file whose values are of the wrong kind: said at the field that names it.
            err = jsonutil::Reason(e);
        }
        // An exception caught above leaves the pointer null too, so both kinds of failure end
        // here, with err holding the reason.
        if (!a) Fail(ptr, "asset \"" + path + "\" (" + t.assetKind + "): " + err);
        t.setAsset(p, a, path);
        // A loader that stood something in for a file it could not use has said why, file and all.
        if (!err.empty())
            WarnAt(ptr, err, ctx);
        else
            CheckAssetFile(path, ptr, ctx);
        return;
    }
    case TypeKind::List: {
        if (!j.is_array()) Fail(ptr, Expect("an array", j));
        // The list gets its full size before the first element is loaded, since each element is
        // written in place through listAt. Element 2 of a list at /items reports its errors at
        // /items/2.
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
        // A binding without a component name goes to the object's first component, whatever its
        // class; the operation is then looked up on that component alone.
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
        // The argument is kept as text: a string without its quotes, anything else as its JSON
        // form, so 5 becomes "5" and true becomes "true". A null argument counts as none.
        if (b->hasArg) b->arg = j["arg"].is_string() ? j["arg"].get<std::string>() : j["arg"].dump();
        return;
    }
    }
}

void* SelfOf(Component& c) { return c.Desc().self(&c); }
// The descriptor's self takes a mutable pointer, so const is cast away for the call and put back
// by the return type.
const void* SelfOf(const Component& c) { return c.Desc().self(const_cast<Component*>(&c)); }

std::string& ContentRoot() {
    // A static inside the function is built on first use, so the root can be set or read even
    // while other globals are still being constructed. Callers change it through the reference.
    static std::string root;
    return root;
}

namespace {
std::atomic<bool> gCheckFiles{false};
// Given the content-relative path of a file that was found, returns what is wrong with it, or an
// empty string if there is nothing to say.
std::function<std::string(const std::string&)> gProbe;
} // namespace

void CheckAssetFile(const std::string& path, const std::string& ptr, Ctx& ctx) {
    if (!gCheckFiles.load() || path.empty()) return;
    // A name without an extension is a built-in one (a primitive mesh), not a file.
    std::string leaf =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // Just the last part of the path is searched for a dot, so "v1.2/cube" still counts as a
    // built-in name.
    if (leaf.find('.') == std::string::npos) return;
    std::error_code ec;
    std::filesystem::path root(ContentRoot());
    // Sounds are looked up under audio/ too, as the clip loader does.
    std::string ext = std::filesystem::path(leaf).extension().string();
    bool sound = ext == ".wav" || ext == ".ogg" || ext == ".flac";
    // With an error code passed, a path that cannot be queried counts as missing instead of
    // throwing. The path as written wins over the one under audio/.
    std::string found = std::filesystem::is_regular_file(root / path, ec) ? path
                        : sound && std::filesystem::is_regular_file(root / "audio" / path, ec)
                            ? "audio/" + path
                            : "";
    std::string message;
    if (!found.empty()) {
        if (!gProbe) return;
        message = gProbe(found);
        if (message.empty()) return;
    } else {
        message = "file \"" + path + "\" does not exist in the content folder; the run goes on without it";
    }
    WarnAt(ptr, message, ctx);
}

void WarnAt(const std::string& ptr, const std::string& message, Ctx& ctx) {
    // While a merged scene is being built, the pointer does not yet belong to one file, so the
    // warning is stored raw and the file and position are left to whoever reads the list.
    if (ctx.located) {
        ctx.located->push_back({ptr, message});
        return;
    }
    std::string where = ContentRelative(ctx.file);
    if (ctx.text) where = jsonutil::Located(where, *ctx.text, ptr);
    ctx.warnings.push_back(where + ": " + (ptr.empty() ? "/" : ptr) + ": " + message);
}

} // namespace kestrin::level

namespace kestrin {

std::string ContentRelative(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string& root = level::ContentRoot();
    if (root.empty()) return path;
    // Works on the text of the paths without touching the disk. With root "/g/content",
    // "/g/content/levels/a.json" gives "levels/a.json", while "/g/other/a.json" would begin with
    // ".." and is returned unchanged.
    fs::path rel = fs::path(path).lexically_normal().lexically_relative(fs::path(root).lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return path;
    return rel.string();
}

void SetAssetFileCheck(bool on) { level::gCheckFiles.store(on); }
void SetAssetFileProbe(std::function<std::string(const std::string& path)> probe) {
    level::gProbe = std::move(probe);
}
bool AssetFileCheck() { return level::gCheckFiles.load(); }

} // namespace kestrin
