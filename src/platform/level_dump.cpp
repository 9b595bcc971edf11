// The state dump of the executable: every object with its transform and every component's described fields.
#include "platform/level_internal.h"

#include <cmath>

namespace kestrin {

using namespace level;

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

} // namespace kestrin
