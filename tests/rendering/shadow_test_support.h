#pragma once
// Small scenes for the culling tests: shadow casters and a camera carrying the culling component.
#include "platform/render.h"
#include "rendering/register.h"
#include "rendering/small_shadow_optimizer.h"
#include "support/world.h"

#include <string>
#include <vector>

namespace kestrin::testing {

inline WorldOptions NoBackends() {
    WorldOptions o;
    o.backends = false; // culling needs neither physics nor navigation
    return o;
}

inline MeshRenderer* AddCaster(World& w, const std::string& name, const Vector3& pos, float size = 1.0f,
                               ShadowCastingMode mode = ShadowCastingMode::On, bool isStatic = false,
                               GameObject* parent = nullptr) {
    GameObject* g = w.Create(name, pos, parent);
    g->isStatic = isStatic;
    auto* r = w.Add<MeshRenderer>(g);
    r->boundsSize = Vector3(size);
    r->shadowCastingMode = mode;
    return r;
}

// The main camera at `pos` looking along +Z, with the culling component added last so that it gathers
// everything made before it.
inline SmallShadowOptimizer* AddCullingCamera(World& w, const Vector3& pos = Vector3(0)) {
    GameObject* g = w.Create("Main Camera", pos, nullptr, false);
    g->SetTag("MainCamera");
    w.Add<Camera>(g);
    auto* o = w.Add<SmallShadowOptimizer>(g);
    g->SetActive(true);
    return o;
}

inline std::vector<ShadowCastingMode> Modes(const std::vector<MeshRenderer*>& rs) {
    std::vector<ShadowCastingMode> out;
    for (auto* r : rs)
        out.push_back(r->shadowCastingMode);
    return out;
}

constexpr ShadowCastingMode On = ShadowCastingMode::On;
constexpr ShadowCastingMode Off = ShadowCastingMode::Off;

} // namespace kestrin::testing
