#include "platform/field_set.h"

#include "platform/engine.h"
#include "platform/level_internal.h"

#include <charconv>

namespace kestrin {

using namespace level;

namespace {

// One step of a path: the type there and where its value lives (null while only the type is wanted).
struct Place {
    const TypeInfo* type = nullptr;
    void* value = nullptr;
    const FieldDesc* field = nullptr; // the field that holds it, for its file check
};

std::string_view NextPart(std::string_view& rest) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return part;
}

const FieldDesc* FieldNamed(const std::vector<FieldDesc>& fields, std::string_view name) {
    for (auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// Walks the rest of a path below `at`. Indices are checked against the list as it is when a value is there;
// with only the type (no value), any index names the element type.
bool Walk(Place& at, std::string_view rest, std::string& walked, std::string* error) {
    while (!rest.empty()) {
        std::string_view part = NextPart(rest);
        const TypeInfo& t = *at.type;
        if (t.kind == TypeKind::Record) {
            const FieldDesc* f = FieldNamed(*t.fields, part);
            if (!f) {
                if (error) *error = walked + ": " + t.name + " has no field \"" + std::string(part) + "\"";
                return false;
            }
            at = {f->type, at.value ? f->access(at.value) : nullptr, f};
        } else if (t.kind == TypeKind::List) {
            std::size_t i = 0;
            auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), i);
            if (part.empty() || ec != std::errc() || end != part.data() + part.size()) {
                if (error)
                    *error = walked + ": a list is indexed by a number, not \"" + std::string(part) + "\"";
                return false;
            }
            if (at.value && i >= t.listSize(at.value)) {
                if (error)
                    *error = walked + ": index " + std::to_string(i) + " is past the end of the list (" +
                             std::to_string(t.listSize(at.value)) + " entries)";
                return false;
            }
            at = {t.element, at.value ? t.listAt(at.value, i) : nullptr, nullptr};
        } else {
            if (error) *error = walked + ": a single value has no part \"" + std::string(part) + "\"";
            return false;
        }
        walked += "/" + std::string(part);
    }
    return true;
}

// The component's own field that a path starts with; `rest` is left holding the path after it.
const FieldDesc* TopField(const ClassDesc& desc, std::string_view& rest, std::string_view& first,
                          std::string* error) {
    first = NextPart(rest);
    const FieldDesc* f = FieldNamed(desc.fields, first);
    if (!f && error) *error = desc.name + " has no field \"" + std::string(first) + "\"";
    return f;
}

} // namespace

const TypeInfo* FindFieldType(const ClassDesc& desc, std::string_view path, std::string* error) {
    std::string_view rest = path, first;
    const FieldDesc* f = TopField(desc, rest, first, error);
    if (!f) return nullptr;
    Place at{f->type, nullptr, f};
    std::string walked(first);
    return Walk(at, rest, walked, error) ? at.type : nullptr;
}

bool SetField(const Engine* engine, Component& c, std::string_view path, const std::string& jsonValue,
              std::string* error, std::string* warning) {
    const ClassDesc& desc = c.Desc();
    std::string_view rest = path, first;
    const FieldDesc* top = TopField(desc, rest, first, error);
    if (!top) return false;
    // The whole top-level value is copied and the new value read into the copy: a value that fails half way
    // (a list whose third entry is wrong) leaves the live field untouched, and the live one is written once.
    std::shared_ptr<void> scratch = top->type->make();
    void* live = top->access(SelfOf(c));
    top->type->copy(scratch.get(), live);
    Place at{top->type, scratch.get(), top};
    std::string walked(first);
    if (!Walk(at, rest, walked, error)) return false;

    const std::string where = desc.name + "." + walked;
    std::string parseError;
    auto j = jsonutil::Parse(jsonValue, where + " value", &parseError);
    if (!j) {
        if (error) *error = parseError;
        return false;
    }
    // References name objects by id, as in a level file: every object of the running game.
    std::unordered_map<std::string, GameObject*> ids;
    if (engine)
        for (auto& g : engine->objects())
            ids.emplace(g->id(), g.get());
    std::vector<std::string> warnings;
    std::vector<LoadError> located;
    Ctx ctx{where, ids, warnings, nullptr, &located};
    try {
        LoadValue(*at.type, *j, at.value, "", ctx);
        if (at.field && at.field->file && j->is_string()) CheckAssetFile(j->get<std::string>(), "", ctx);
    } catch (const LoadError& le) {
        if (error) *error = where + (le.pointer.empty() ? "" : le.pointer) + ": " + le.message;
        return false;
    } catch (const std::exception& ex) {
        if (error) *error = where + ": " + jsonutil::Reason(ex);
        return false;
    }
    top->type->copy(live, scratch.get());
    c.FieldsSet();
    if (warning) {
        warning->clear();
        for (auto& l : located)
            *warning += (warning->empty() ? "" : "; ") + where + l.pointer + ": " + l.message;
    }
    return true;
}

std::string FieldValueJson(const Component& c, std::string_view path) {
    std::string_view rest = path;
    const FieldDesc* top = FieldNamed(c.Desc().fields, NextPart(rest));
    if (!top) return "";
    Place at{top->type, top->access(const_cast<void*>(SelfOf(c))), top};
    std::string walked;
    if (!Walk(at, rest, walked, nullptr)) return "";
    return DumpValue(*at.type, at.value).dump();
}

Component* FindNamedComponent(const Engine& e, std::string_view object, std::string_view component,
                              std::string* error) {
    GameObject* g = e.FindById(object);
    if (!g) g = e.FindObject(object);
    if (!g || g->destroyed()) {
        if (error)
            *error = "no object \"" + std::string(object) + "\" (by id or by the name of an active one)";
        return nullptr;
    }
    std::string has;
    for (auto& c : g->components()) {
        if (c->destroyed()) continue;
        if (c->ClassName() == component) return c.get();
        has += (has.empty() ? "" : ", ") + c->ClassName();
    }
    if (error)
        *error = "object \"" + g->id() + "\" has no component " + std::string(component) +
                 (has.empty() ? " (it has none)" : " (it has " + has + ")");
    return nullptr;
}

} // namespace kestrin
