/*
 * Collects the shadow-casting renderers of active objects into a static and a dynamic set and lets
 * the native plugin decide each frame which of them cast. Initialize, run on enable, fills both
 * sets and picks a camera. Update then refreshes the boxes of moved dynamic renderers, and
 * UpdateCpp passes the camera to the plugin before asking for verdicts set by set. In the
 * renderer, transform, box and verdict arrays of a set, index i means the same renderer. Boxes of
 * the static set are read only while gathering, so a static object that moves keeps its old box
 * until the next Initialize.
 */
#include "rendering/small_shadow_optimizer.h"

#include "rendering/shadow_plugin.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE(
    SmallShadowOptimizer, "",
    ({KESTRIN_FIELD(SmallShadowOptimizer, SizeThreshold), KESTRIN_FIELD(SmallShadowOptimizer, cameraToUse)}),
    ({KESTRIN_OP(SmallShadowOptimizer, Initialize), KESTRIN_OP(SmallShadowOptimizer, UpdateCpp)}))

// ---- EvaluationSet ----

void SmallShadowOptimizer::EvaluationSet::Initialize(const std::vector<GameObject*>& objects) {
    AllSceneObjects.clear();
    AllMeshRenderers.clear();
    for (GameObject* g : objects) {
        AllSceneObjects.emplace_back(g);
        // The object's own renderer only; renderers of its children are managed as objects of their own.
        if (MeshRenderer* r = g->GetComponent<MeshRenderer>())
            if (r->shadowCastingMode == ShadowCastingMode::On) AllMeshRenderers.emplace_back(r);
    }
    const std::size_t n = AllMeshRenderers.size();
    allTranforms.assign(n, Ref<Transform>());
    allBounds.assign(n, Bounds{});
    boundsAsFloats.assign(6 * n, 0.0f);
    // 1 stands for shadows on, which is the mode of each renderer gathered above, so the verdicts
    // handed to the plugin start out in step with the scene.
    results.assign(n, 1);
    resultsDiff.assign(n, 0);
    transformPtrs_.assign(n, nullptr);
    rendererPtrs_.assign(n, nullptr);
    transformChanges.clear();
    transformChanges.reserve(n); // the per-frame poll never grows it
    warnedCount_ = warnedIndex_ = false;
    for (std::size_t i = 0; i < n; ++i) {
        MeshRenderer* r = AllMeshRenderers[i].get();
        Transform& t = r->transform();
        allTranforms[i] = Ref<Transform>(&t);
        transformPtrs_[i] = &t;
        rendererPtrs_[i] = r;
        allBounds[i] = r->bounds();
        UpdateBounds(static_cast<int>(i), allBounds[i]);
        // The box was read just above, so a move made before this point needs no refresh in the
        // first poll.
        t.hasChanged = false;
    }
}

void SmallShadowOptimizer::EvaluationSet::UpdateBounds(int index, const Bounds& box) {
    // The whole group of six floats must fit. With two renderers the array holds 12: index 1 needs
    // 6 + 6 = 12 and passes, index 2 needs 18 and is dropped.
    if (index < 0 || static_cast<std::size_t>(index) * 6 + 6 > boundsAsFloats.size()) return;
    float* out = boundsAsFloats.data() + static_cast<std::size_t>(index) * 6;
    const Vector3 size = box.size();
    out[0] = box.center.x;
    out[1] = box.center.y;
    out[2] = box.center.z;
    out[3] = size.x;
    out[4] = size.y;
    out[5] = size.z;
}

void SmallShadowOptimizer::EvaluationSet::UpdateTransforms() {
    transformChanges.clear();
    const std::size_t n = allTranforms.size();
    for (std::size_t i = 0; i < n; ++i)
        if (allTranforms[i] && transformPtrs_[i]->hasChanged)
            transformChanges.push_back(static_cast<std::int32_t>(i));
    for (std::int32_t k : transformChanges) {
        const auto i = static_cast<std::size_t>(k);
        if (!AllMeshRenderers[i]) continue; // the transform is alive: checked above, nothing ran since
        // Only the float array is refreshed. allBounds keeps the boxes from gathering, and
        // Evaluate uses nothing of it but its size.
        UpdateBounds(k, rendererPtrs_[i]->bounds());
        transformPtrs_[i]->hasChanged = false;
    }
}

void SmallShadowOptimizer::EvaluationSet::WarnBadAnswer(const std::string& what) {
    std::string where = "SmallShadowOptimizer";
    if (owner) where += " on \"" + owner->gameObject().name + "\"";
    Debug::LogWarning(where + ": the small-shadow plugin " + what);
}

void SmallShadowOptimizer::EvaluationSet::Evaluate() {
    const ShadowPlugin& plugin = ActiveShadowPlugin();
    if (!plugin.CheckBounds) return;
    const int n = static_cast<int>(allBounds.size());
    std::int32_t changeCount = 0;
    // resultsDiff has n entries, enough for all renderers changing in one call; changeCount tells
    // how many of them were filled. Without an owner the threshold is 16.
    plugin.CheckBounds(boundsAsFloats.data(), n, results.data(), owner ? owner->SizeThreshold : 16.0f,
                       resultsDiff.data(), &changeCount);
    // The answer comes from outside: a count or an index out of range must not reach the arrays.
    if (changeCount < 0 || changeCount > n) {
        if (!warnedCount_) {
            warnedCount_ = true;
            WarnBadAnswer("reported " + std::to_string(changeCount) + " changes for " + std::to_string(n) +
                          " renderers; read as " + std::to_string(std::clamp(changeCount, 0, n)));
        }
        // With n = 5, a reported 9 reads the five entries that exist and a reported -1 reads none.
        changeCount = std::clamp(changeCount, 0, n);
    }
    for (int k = 0; k < changeCount; ++k) {
        const std::int32_t i = resultsDiff[static_cast<std::size_t>(k)];
        if (i < 0 || i >= n) {
            if (!warnedIndex_) {
                warnedIndex_ = true;
                WarnBadAnswer("reported changed index " + std::to_string(i) + " at entry " +
                              std::to_string(k) + ", outside 0 to " + std::to_string(n - 1) + "; ignored");
            }
            // One bad entry costs only itself; the rest of the list is still applied.
            continue;
        }
        // A renderer destroyed since gathering keeps its slot and is skipped here, so the indices
        // of the others do not shift. Renderers not listed as changed keep their current mode.
        if (MeshRenderer* r = AllMeshRenderers[static_cast<std::size_t>(i)].get())
            r->shadowCastingMode =
                results[static_cast<std::size_t>(i)] == 1 ? ShadowCastingMode::On : ShadowCastingMode::Off;
    }
}

// Gathering takes only renderers whose mode is On. Without this step, those switched off would be
// passed over at the next enable and stay without shadows.
void SmallShadowOptimizer::EvaluationSet::RestoreShadows() {
    for (auto& ref : AllMeshRenderers)
        if (MeshRenderer* r = ref.get()) r->shadowCastingMode = ShadowCastingMode::On;
}

// ---- SmallShadowOptimizer ----

std::vector<GameObject*>
SmallShadowOptimizer::GatherObjects(const std::function<bool(const GameObject&)>& condition) const {
    // The result is a snapshot: objects created or activated later are not managed until
    // Initialize runs again.
    std::vector<GameObject*> out;
    for (const auto& g : Engine::Get().objects())
        if (g->activeInHierarchy() && !g->destroyed() && condition(*g)) out.push_back(g.get());
    return out;
}

void SmallShadowOptimizer::Initialize() {
    const std::vector<GameObject*> statics = GatherObjects([](const GameObject& g) { return g.isStatic; });
    const std::vector<GameObject*> dynamics = GatherObjects([](const GameObject& g) { return !g.isStatic; });
    staticSet.owner = this;
    staticSet.Initialize(statics);
    dynamicSet.owner = this;
    dynamicSet.Initialize(dynamics);
    // A camera that is already assigned is kept, also on later calls. Otherwise a camera on this
    // object is preferred to the main one.
    if (!cameraToUse) {
        if (Camera* own = GetComponent<Camera>())
            cameraToUse = Ref<Camera>(own);
        else
            cameraToUse = Ref<Camera>(Camera::main());
    }
}

void SmallShadowOptimizer::UpdateCpp() {
    Camera* cam = cameraToUse.get();
    if (!cam) return;
    const ShadowPlugin& plugin = ActiveShadowPlugin();
    if (!plugin.usable()) return;
    const RenderState& render = Engine::Get().render();
    // The casts keep the fraction: 1920 by 1080 gives about 1.78, where whole-number division
    // would give 1.
    const float aspect = static_cast<float>(render.screenWidth) / static_cast<float>(render.screenHeight);
    const Transform& t = cam->transform();
    const Vector3 p = t.position(), f = t.forward(), u = t.up();
    // Must come before both Evaluate calls, because CheckBounds is given boxes and a threshold but
    // no camera.
    plugin.SetFrustum(aspect, cam->fieldOfView, cam->nearClipPlane, cam->farClipPlane, p.x, p.y, p.z, f.x,
                      f.y, f.z, u.x, u.y, u.z);
    staticSet.Evaluate();
    dynamicSet.Evaluate();
}

void SmallShadowOptimizer::OnEnable() { Initialize(); }

void SmallShadowOptimizer::Update() {
    // Leaving before the poll keeps the hasChanged flags set, so moves made while there is no
    // camera are picked up once there is one.
    if (!cameraToUse) return;
    dynamicSet.UpdateTransforms();
    UpdateCpp();
}

void SmallShadowOptimizer::OnDisable() {
    staticSet.RestoreShadows();
    dynamicSet.RestoreShadows();
}

} // namespace kestrin
