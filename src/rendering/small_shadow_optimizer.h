#pragma once
// Switches the shadows of small-looking mesh renderers off and on, by the verdicts of the small-shadow
// plugin.
#include "platform/engine.h"
#include "platform/render.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrin {

class SmallShadowOptimizer : public Component {
    KESTRIN_COMPONENT(SmallShadowOptimizer)
  public:
    // The renderers of one kind of object (static or not), with their boxes laid out as the plugin reads
    // them.
    class EvaluationSet {
      public:
        SmallShadowOptimizer* owner = nullptr;
        std::vector<Ref<GameObject>> AllSceneObjects;
        std::vector<Ref<MeshRenderer>> AllMeshRenderers;
        std::vector<Ref<Transform>> allTranforms;
        std::vector<Bounds> allBounds;
        std::vector<float> boundsAsFloats; // centre xyz, full size xyz per renderer
        std::vector<std::int32_t> results;
        std::vector<std::int32_t> resultsDiff;

        void Initialize(const std::vector<GameObject*>& objects);
        void UpdateBounds(int index, const Bounds& box);
        void UpdateTransforms();
        void Evaluate();
        void RestoreShadows();

      private:
        std::vector<std::int32_t> transformChanges;
        // Raw views of allTranforms and AllMeshRenderers for the per-frame poll, read only after the matching
        // handle says its target is alive (a cheaper test than taking a strong reference every frame).
        std::vector<Transform*> transformPtrs_;
        std::vector<MeshRenderer*> rendererPtrs_;
        // A malformed answer of the plugin is reported once per gathering, not every frame.
        bool warnedCount_ = false;
        bool warnedIndex_ = false;
        void WarnBadAnswer(const std::string& what);
    };

    static constexpr const char* DLLName = "REPlugin";
    float SizeThreshold = 16;
    Ref<Camera> cameraToUse;

    void Initialize();
    std::vector<GameObject*> GatherObjects(const std::function<bool(const GameObject&)>& condition) const;
    void UpdateCpp();

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

  private:
    EvaluationSet staticSet;
    EvaluationSet dynamicSet;
};

} // namespace kestrin
