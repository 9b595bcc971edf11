// Template copies: described fields copied, references inside the copied tree pointed at the copies.
#include "platform/level_copy.h"

#include "platform/object.h"
#include "platform/reflect.h"

namespace kestrin {

// Copies a template's components in two passes over their class descriptions. CopyFields first
// carries each described field and the enabled flag across, using src's field list on both
// objects, which is why they must be of the same class. RemapReferences then redirects references
// that still point into the template, using pairs of original and copied objects.
void CopyFields(const Component& src, Component& dst) {
    const ClassDesc& d = src.Desc();
    const void* s = d.self(const_cast<Component*>(&src));
    void* t = dst.Desc().self(&dst);
    for (auto& f : d.fields)
        f.type->copy(f.access(t), f.Get(s));
    dst.SetEnabledSilently(src.enabled());
}

namespace {
// Changes only what points into the map; references to objects outside the copied tree stay as
// they are. Lists and records are walked recursively, so a reference inside a list of records is
// found too.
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
        // Components are matched by index: a reference to the original's components()[2] becomes
        // the copy's components()[2]. The copy must therefore hold its components in the
        // original's order. If it has fewer, the reference is left alone.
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
        // Only the target moves to the copy; the operation and its argument are untouched.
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

// Run this once the copied objects have all their components, since the lookup by index needs them
// in place.
void RemapReferences(Component& c, const std::vector<std::pair<GameObject*, GameObject*>>& map) {
    const ClassDesc& d = c.Desc();
    void* self = c.Desc().self(&c);
    for (auto& f : d.fields)
        RemapValue(*f.type, f.access(self), map);
}

} // namespace kestrin
