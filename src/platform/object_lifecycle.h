#pragma once
// The live objects and their lifecycle: creation and creation steps, activation and enabling, the tag index
// that follows them, destroys (at the end of the frame, at once, or with the scene) and copies of templates.
// The engine holds one and forwards its object operations to it; it needs nothing of the engine itself, only
// the clock, the scheduled steps and sequences it drops, and the trace it reports to.
#include "platform/destroy_queue.h"
#include "platform/object.h"
#include "platform/start_queue.h"
#include "platform/tag_index.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

class Scheduler;
class SequenceRunner;
class TraceLog;

class ObjectLifecycle {
  public:
    ObjectLifecycle(const double& time, Scheduler& scheduler, SequenceRunner& sequences, TraceLog& trace)
        : time_(time), scheduler_(scheduler), sequences_(sequences), trace_(trace) {}
    ObjectLifecycle(const ObjectLifecycle&) = delete;
    ObjectLifecycle& operator=(const ObjectLifecycle&) = delete;

    std::shared_ptr<GameObject> CreateObject(const std::string& name, Transform* parent);
    // Adds fully built objects (parents before children) and runs their creation steps in order.
    void AddObjects(const std::vector<std::shared_ptr<GameObject>>& objs);
    void Destroy(GameObject* g, float delay);
    void Destroy(Component* c);
    // Deep copy of a template through the component descriptions; references inside it point into the copy.
    GameObject* Instantiate(GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent);
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    GameObject* FindObject(std::string_view name) const; // active object by name
    GameObject* FindById(std::string_view id) const;
    TagIndex& tags() { return tags_; }
    const TagIndex& tags() const { return tags_; }

    // Ends every object that does not survive scene loads (OnDisable, OnDestroy), at once; a surviving root
    // for which alsoEnd says true ends too.
    void EndSceneObjects(const std::function<bool(const GameObject&)>& alsoEnd);

    // The steps objects and components ask for (through the engine).
    void OnActiveChanged(GameObject& g);
    void OnComponentEnabledChanged(Component& c);
    void OnTagChanged(GameObject& g, const std::string& oldTag);
    void ActivateComponent(Component& c); // created and enabled while its object is active

    // The frame's steps of the lifecycle.
    void RunPendingStarts() { starts_.Run(nextSerial_); }
    // The end of frame's destroys, due ones first.
    void RunDestroys();

  private:
    // Ends an object and its hierarchy, children first. In a bulk end (the scene's) the object list and the
    // tag index are rebuilt once afterwards instead of per object.
    void DestroyNow(GameObject& g, bool announce, bool bulk = false);
    // parentEnds: the parent is ended next in the same bulk end and lets go of its children itself.
    void EndObject(GameObject& g, bool announce, bool bulk, bool parentEnds);
    void DestroyComponentNow(Component& c);
    void SetHierarchyActive(GameObject& g, bool parentActive, bool announce);
    void SetOneActive(GameObject& g, bool parentActive, bool announce);
    void CopyObjectTree(GameObject& src, Transform* parent,
                        std::vector<std::pair<GameObject*, GameObject*>>& map,
                        std::vector<std::shared_ptr<GameObject>>& out);

    const double& time_;
    Scheduler& scheduler_;
    SequenceRunner& sequences_;
    TraceLog& trace_;

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t nextCopy_ = 1;
    StartQueue starts_;
    // Reused by the end of frame and DestroyNow.
    std::vector<std::shared_ptr<Component>> destroyingComponents_;
    std::vector<std::shared_ptr<GameObject>> destroyingObjects_, destroyOrder_, destroyStack_;
    bool destroyListsInUse_ = false;
    DestroyQueue destroys_;
    TagIndex tags_;
};

} // namespace kestrin
