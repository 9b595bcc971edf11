/*
 * Turns live objects and components into flat lists of rows for drawing, and writes edits back
 * through SetField. Objects walks the transform hierarchy, while Components reads described fields
 * through their type information, with AddRows opening records and lists into further rows. A
 * row's path is the form that Set takes to reach the same value again.
 */
#include "platform/inspector.h"

#include "platform/engine.h"
#include "platform/field_set.h"
#include "platform/input.h"
#include "platform/level_internal.h"

namespace kestrin {

std::vector<InspectorObject> Inspector::Objects(const Engine& e) {
    std::vector<InspectorObject> out;
    out.reserve(e.objects().size());
    // Roots in creation order, each followed by its hierarchy; an explicit stack, as hierarchies run deep.
    std::vector<std::pair<GameObject*, int>> stack;
    // Pushed last to first, because the stack hands them back reversed: roots A and B go on as B,
    // A and come off as A, B.
    for (auto it = e.objects().rbegin(); it != e.objects().rend(); ++it)
        if (!(*it)->transform().parent() && !(*it)->destroyed()) stack.emplace_back(it->get(), 0);
    while (!stack.empty()) {
        auto [g, depth] = stack.back();
        stack.pop_back();
        const auto& kids = g->transform().children();
        out.push_back({Ref<GameObject>(g), g->id(), g->name, depth, g->activeSelf(), g->activeInHierarchy(),
                       !kids.empty()});
        for (auto k = kids.rbegin(); k != kids.rend(); ++k)
            if (!(*k)->gameObject().destroyed()) stack.emplace_back(&(*k)->gameObject(), depth + 1);
    }
    return out;
}

namespace {

void AddRows(const TypeInfo& t, const void* value, const std::string& path, const std::string& label,
             int depth, std::vector<InspectorField>& out) {
    // The row goes in before its children, so out is already in display order, and a record or
    // list also carries its whole JSON value.
    out.push_back({path, label, depth, &t, level::DumpValue(t, value).dump()});
    if (t.kind == TypeKind::Record) {
        for (auto& f : *t.fields)
            AddRows(*f.type, f.Get(value), path + "/" + f.name, f.name, depth + 1, out);
    } else if (t.kind == TypeKind::List) {
        std::size_t n = std::min(t.listSize(value), Inspector::kListRows);
        // Only the child rows are capped: a list of 100 gives rows 0 to 31, while its own row
        // above holds all 100.
        for (std::size_t i = 0; i < n; ++i)
            AddRows(*t.element, t.listAt(const_cast<void*>(value), i), path + "/" + std::to_string(i),
                    std::to_string(i), depth + 1, out);
    }
}

} // namespace

std::vector<InspectorComponent> Inspector::Components(const GameObject& g) {
    std::vector<InspectorComponent> out;
    for (auto& c : g.components()) {
        if (c->destroyed()) continue;
        InspectorComponent ic{Ref<Component>(c.get()), c->ClassName(), c->enabled(), {}};
        const void* self = level::SelfOf(*c);
        for (auto& f : c->Desc().fields)
            AddRows(*f.type, f.Get(self), f.name, f.name, 0, ic.fields);
        out.push_back(std::move(ic));
    }
    return out;
}

bool Inspector::Set(Component& c, const std::string& path, const std::string& jsonValue) {
    std::string warning;
    if (!SetField(engine, c, path, jsonValue, &lastError, &warning)) return false;
    lastError.clear();
    if (Engine* e = engine) {
        if (!warning.empty()) e->LogWarning("inspector: " + warning);
        // Reached only after SetField has succeeded, so refused edits are not recorded. Without an
        // engine the edit still stands, but is neither logged nor recorded.
        e->input().RecordSet({c.gameObject().id(), c.ClassName(), path, jsonValue, "inspector"});
    }
    return true;
}

bool Inspector::Set(const std::string& object, const std::string& component, const std::string& path,
                    const std::string& jsonValue) {
    Engine* e = engine;
    Component* c = e ? FindNamedComponent(*e, object, component, &lastError) : nullptr;
    return c && Set(*c, path, jsonValue);
}

} // namespace kestrin
