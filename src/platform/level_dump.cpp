// The state dump of the executable: every object with its transform and every component's described fields.
#include "platform/level.h"
#include "platform/level_internal.h"

#include "platform/animation.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

#include <cmath>

namespace kestrin {

using namespace level;

// Turns the running engine into one JSON text without changing it. DumpState walks the objects and
// their components, and DumpValue writes each described field according to its TypeInfo, calling
// itself for lists and records. FacilityState then adds what animation, audio, rendering or the UI
// keeps for a component beyond those fields, and the mixers, input and render settings follow as
// blocks of their own. References are written as object ids, not as nested contents, so objects
// that point at each other cannot make the dump recurse without end.
Json level::DumpValue(const TypeInfo& t, const void* p) {
    switch (t.kind) {
    case TypeKind::Bool:
        return *static_cast<const bool*>(p);
    case TypeKind::Int:
        return *static_cast<const int*>(p);
    case TypeKind::Float: {
        float f = *static_cast<const float*>(p);
        // JSON has no number for infinity or NaN, so they are written as text. NaN fails both
        // comparisons and so ends up in the last branch.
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
        // A value that has no enumerator is written as its number, so it still shows in the dump.
        int v = t.getEnum(p);
        for (auto& e : *t.enumerators)
            if (e.value == v) return e.name;
        return v;
    }
    case TypeKind::ObjectRef:
    case TypeKind::TransformRef: {
        // An unset reference becomes null; a set one gives the target's id, which matches the "id"
        // of an entry in "objects".
        GameObject* g = t.getObject(p);
        return g ? Json{{"object", g->id()}} : Json();
    }
    case TypeKind::ComponentRef: {
        // Gives the object and the class name only. Where an object has two components of one
        // class, the dump does not tell which of them is meant.
        Component* c = t.getComponent(p);
        return c ? Json{{"object", c->gameObject().id()}, {"component", c->ClassName()}} : Json();
    }
    case TypeKind::Asset: {
        // Only the asset's path is written, not its contents; an unset asset is null.
        const std::string* s = t.getAssetPath(p);
        return s ? Json(*s) : Json();
    }
    case TypeKind::List: {
        Json a = Json::array();
        std::size_t n = t.listSize(p);
        // listAt takes a non-const pointer, hence the cast; the elements are only read.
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
        // "op" is present even when the target is null. "object" and "component" appear only with
        // a live target, and "arg" only when hasArg is set, so a missing key is itself
        // information.
        Json o{{"op", b.op}};
        if (c) {
            o["object"] = c->gameObject().id();
            o["component"] = c->ClassName();
        }
        if (b.hasArg) o["arg"] = b.arg;
        return o;
    }
    }
    // Reached only by a kind that has no case above, which then dumps as null.
    return Json();
}

namespace {
// The same spelling as DumpValue uses for a Float, for floats that are read directly and not
// through a description.
Json Num(float f) {
    return std::isfinite(f) ? Json(f) : Json(f > 0 ? "Infinity" : f < 0 ? "-Infinity" : "NaN");
}
Json Vec(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
Json Rgba(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
// Falls back to the number for a value missing from the table, as DumpValue does for described
// enums.
template <typename E> Json EnumName(E v) {
    for (auto& en : EnumTableOf<E>())
        if (en.value == static_cast<int>(v)) return en.name;
    return static_cast<int>(v);
}

// ---- The state each facility keeps for a component, one function per kind ----

Json AnimatorState(const Animator& a) {
    using Type = AnimatorController::Parameter::Type;
    Json params = Json::object();
    // Keyed by name, with the type beside the value, because Bool and Trigger both keep their
    // state in v.b and could not be told apart otherwise.
    for (auto& v : a.parameters()) {
        switch (v.type) {
        case Type::Float:
            params[v.name] = {{"type", "Float"}, {"value", Num(v.f)}};
            break;
        case Type::Int:
            // Int parameters are held in the float v.f; the cast makes 3.0 come out as 3.
            params[v.name] = {{"type", "Int"}, {"value", static_cast<int>(v.f)}};
            break;
        case Type::Bool:
            params[v.name] = {{"type", "Bool"}, {"value", v.b}};
            break;
        case Type::Trigger:
            params[v.name] = {{"type", "Trigger"}, {"value", v.b}};
            break;
        }
    }
    // The goals as the last inverse-kinematics pass wrote them ("set" false: not written in that pass).
    Json ik = Json::object();
    // Going through the enum table gives one entry per named goal, including goals that were not
    // set.
    for (auto& en : EnumTableOf<AvatarIKGoal>()) {
        const Animator::Goal& g = a.goal(static_cast<AvatarIKGoal>(en.value));
        ik[en.name] = {{"position", Vec(g.position)},
                       {"rotation", {g.rotation.x, g.rotation.y, g.rotation.z, g.rotation.w}},
                       {"positionWeight", g.positionWeight},
                       {"rotationWeight", g.rotationWeight},
                       {"positionSet", g.positionSet},
                       {"rotationSet", g.rotationSet}};
    }
    return {{"parameters", std::move(params)}, {"ik", std::move(ik)}};
}

Json AudioSourceState(const AudioSource& s) {
    Json filters = Json::array();
    // Becomes "lowpassHz", the lowest cutoff that applies to this source. With a mixer at 5000, an
    // enabled filter at 1200 and a disabled one at 300 the result is 1200. With neither mixer nor
    // filter it stays at 22000.
    float cutoff = 22000;
    if (const AudioMixer* m = s.mixer.get()) {
        filters.push_back(
            {{"type", "mixerLowpass"}, {"mixer", m->name}, {"cutoffFrequency", m->lowpassCutoff}});
        cutoff = std::min(cutoff, m->lowpassCutoff);
    }
    // Filters are looked up on the source's own object, not on its parents or children. A disabled
    // filter is still listed, with its enabled flag, but does not lower the cutoff.
    for (auto& c : s.gameObject().components())
        if (auto* f = dynamic_cast<const AudioLowPassFilter*>(c.get())) {
            filters.push_back({{"type", "AudioLowPassFilter"},
                               {"enabled", f->enabled()},
                               {"cutoffFrequency", f->cutoffFrequency},
                               {"lowpassResonanceQ", f->lowpassResonanceQ}});
            if (f->enabled()) cutoff = std::min(cutoff, f->cutoffFrequency);
        }
    return {{"clip", s.clip ? Json(s.clip->name) : Json()},
            {"playing", s.isPlaying()},
            {"time", s.time()},
            {"volume", s.volume},
            {"loop", s.loop},
            {"mute", s.mute},
            {"filters", std::move(filters)},
            {"lowpassHz", cutoff}};
}

Json MeshRendererState(const MeshRenderer& r) {
    // The values are read from a local Material, so nothing done here reaches the renderer.
    Material m = r.materialCopy();
    Json floats = Json::object();
    for (auto& [name, value] : m.floats)
        floats[name] = Num(value);
    return {{"shadowCastingMode", EnumName(r.shadowCastingMode)},
            {"material", {{"name", m.name}, {"floats", std::move(floats)}}}};
}

// A control's value as the player would read it. Controls have no screen layout yet, so their rect is null.
Json ControlState(const Component& c, const UISystem& ui) {
    // Stays null for a Selectable that matches none of the kinds below; such a control is still
    // reported. Anything that is neither a listed kind nor a Selectable leaves through the last
    // branch with a null result. A Dropdown's text is null when its index is outside the options:
    // with three options, 2 gives the last text and 3 gives null.
    Json value;
    if (auto* s = dynamic_cast<const Slider*>(&c))
        value = s->value;
    else if (auto* d = dynamic_cast<const Dropdown*>(&c))
        value = {{"index", d->value},
                 {"text", d->value >= 0 && d->value < static_cast<int>(d->options.size())
                              ? Json(d->options[static_cast<std::size_t>(d->value)])
                              : Json()}};
    else if (auto* t = dynamic_cast<const Toggle*>(&c))
        value = t->isOn;
    else if (auto* f = dynamic_cast<const InputField*>(&c))
        value = f->text;
    else if (auto* x = dynamic_cast<const Text*>(&c))
        value = x->text;
    else if (auto* i = dynamic_cast<const Image*>(&c))
        value = i->fillAmount;
    else if (auto* j = dynamic_cast<const Joystick*>(&c))
        value = {j->Direction.x, j->Direction.y};
    else if (auto* tf = dynamic_cast<const TouchField*>(&c))
        value = {{"pressed", tf->Pressed}, {"touchDist", {tf->TouchDist.x, tf->TouchDist.y}}};
    else if (!dynamic_cast<const Selectable*>(&c))
        return Json();
    Json rect; // null for a control without a layout
    // Filled in by ScreenRect and used only if that returns true; otherwise "screenRect" stays
    // null.
    Vector4 r;
    if (UISystem::ScreenRect(c.gameObject(), r)) rect = {r.x, r.y, r.z, r.w};
    Json out{{"value", value}, {"screenRect", rect}};
    if (auto* s = dynamic_cast<const Selectable*>(&c)) {
        out["interactable"] = s->interactable;
        // The UI's selection is an object, not a component, so every Selectable on the selected
        // object reports true.
        out["selected"] = ui.selected() == &c.gameObject();
    }
    return out;
}

// The first matching kind wins. Everything else goes to ControlState, whose null result for a
// component that is not a control tells DumpState to leave the "facility" key out.
Json FacilityState(const Component& c, Engine& e) {
    if (auto* a = dynamic_cast<const Animator*>(&c)) return AnimatorState(*a);
    if (auto* s = dynamic_cast<const AudioSource*>(&c)) return AudioSourceState(*s);
    if (auto* r = dynamic_cast<const MeshRenderer*>(&c)) return MeshRendererState(*r);
    return ControlState(c, e.ui());
}

Json MixerStates(const Engine& e) {
    // Mixers are assets: those the live sources name, each once.
    Json mixers = Json::object();
    for (auto& g : e.objects())
        for (auto& c : g->components())
            if (auto* s = dynamic_cast<const AudioSource*>(c.get()); s && s->mixer) {
                // Sources that share a mixer write the same entry again, so it appears once. The
                // key is the mixer's name, not its path, so mixers with equal names share one
                // entry and the last one visited stays.
                Json exposed = Json::object();
                for (auto& [name, value] : s->mixer->exposed)
                    exposed[name] = Num(value);
                mixers[s->mixer->name] = {{"asset", s->mixer.path()}, {"exposed", std::move(exposed)}};
            }
    return mixers;
}

// Gathers values from three owners: the scene's render settings, the quality state and the app's
// target frame rate. The quality level is checked against the names before it is used as an index;
// with three names, level 3 gives a null "qualityName".
Json RenderSettingsOf(Engine& e) {
    const RenderState& r = e.render();
    const RenderSettingsState& s = r.settings;
    const QualityState& q = r.quality;
    return {{"fog", s.fog},
            {"fogColor", Rgba(s.fogColor)},
            {"fogMode", EnumName(s.fogMode)},
            {"fogDensity", s.fogDensity},
            {"fogStartDistance", s.fogStartDistance},
            {"fogEndDistance", s.fogEndDistance},
            {"ambientLight", Rgba(s.ambientLight)},
            {"qualityLevel", q.level},
            {"qualityName", q.level >= 0 && q.level < static_cast<int>(q.names.size())
                                ? Json(q.names[static_cast<std::size_t>(q.level)])
                                : Json()},
            {"shadowResolution", EnumName(q.shadowResolution)},
            {"shadows", EnumName(q.shadows)},
            {"shadowDistance", q.shadowDistance},
            {"shadowTaps", q.shadowTaps},
            {"antiAliasing", EnumName(q.antiAliasing)},
            {"anisotropy", q.anisotropy},
            {"screenSize", {r.screenWidth, r.screenHeight}},
            {"graphicsDeviceName", r.graphicsDeviceName},
            {"targetFrameRate", e.app().targetFrameRate}};
}
} // namespace

// Builds the whole tree in memory and turns it into text at the end. Objects appear in the
// engine's own order, inactive ones included if the engine lists them.
std::string DumpState(const Engine& e) {
    // The facilities are read only; their accessors are the engine's non-const ones.
    Engine& live = const_cast<Engine&>(e);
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
        // The hierarchy is kept only through these parent ids; a root object has null. Children
        // are not listed under their parent.
        o["parent"] = t.parent() ? Json(t.parent()->gameObject().id()) : Json();
        // "scale" holds the local scale, although "position" and "rotation" beside it do not come
        // from the local accessors. Only the position is written in both forms.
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
            // "type" and "enabled" share one JSON object with the described fields written after
            // them. A field with either name would replace the value set here, and "progress" or
            // "facility" added later would replace a field of that name.
            cj["type"] = c->ClassName();
            cj["enabled"] = c->enabled();
            const ClassDesc& d = c->Desc();
            // Field accessors expect the pointer SelfOf returns, so they are not given the
            // Component address directly.
            const void* self = SelfOf(*c);
            for (auto& f : d.fields)
                cj[f.name] = DumpValue(*f.type, f.Get(self));
            // An agent's progress is run-time state of the navigation backend, not level data.
            if (auto* a = dynamic_cast<const NavAgent*>(c.get())) {
                Vector3 dst = a->destination(), v = a->velocity();
                // This distance can be non-finite, for which JSON has no number, so text takes its
                // place.
                float rem = a->remainingDistance();
                cj["progress"] = {{"destination", {dst.x, dst.y, dst.z}},
                                  {"remainingDistance", std::isfinite(rem) ? Json(rem) : Json("Infinity")},
                                  {"pathPending", a->pathPending()},
                                  {"velocity", {v.x, v.y, v.z}}};
            }
            // A null state adds no key, so a component without "facility" is one that none of the
            // state functions covers.
            if (Json st = FacilityState(*c, live); !st.is_null()) cj["facility"] = std::move(st);
            comps.push_back(std::move(cj));
        }
        o["components"] = std::move(comps);
        // The finished object is moved in to avoid a deep copy; o is made anew for the next
        // object.
        objs.push_back(std::move(o));
    }
    Json root;
    root["frame"] = e.frameCount();
    root["time"] = e.time();
    root["objects"] = std::move(objs);
    root["mixers"] = MixerStates(e);
    root["input"] = {{"cursorLocked", live.input().cursorLocked}};
    root["renderSettings"] = RenderSettingsOf(live);
    // Indented by two spaces per level.
    return root.dump(2);
}

} // namespace kestrin
