#pragma once
// Scene objects, transforms, components and the weak handles between them.
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/sequence.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class Collider;
class Engine;
class ObjectLifecycle;
class LevelWarnings;
// Changes whenever any object gains or loses a parent or a component, or enters or leaves the engine (on any
// thread: scenes are built in the background), so that a walk over the hierarchy can be kept until then.
std::uint64_t HierarchyStamp();
void HierarchyChanged();

class GameObject;
class Component;
class Transform;

namespace detail {
std::shared_ptr<GameObject> SharedOf(GameObject* g);
std::shared_ptr<Transform> SharedOf(Transform* t);
std::shared_ptr<Component> SharedOfComponent(Component* c);
} // namespace detail

// A weak handle: reads as empty once its target is destroyed. A component handle also reads empty once the
// component's object is destroyed. Reading checks the target's count without taking a lock on it: handles
// are read on the frame thread, where nothing frees a target in the middle of a read.
template <typename T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p), raw_(p.get()) {}
    Ref(T* raw) {
        if (!raw) return;
        if constexpr (std::is_base_of_v<Component, T>)
            p_ = std::shared_ptr<T>(detail::SharedOfComponent(raw), raw);
        else
            p_ = detail::SharedOf(raw);
        if (!p_.expired()) raw_ = raw;
    }
    T* get() const { return p_.expired() ? nullptr : raw_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !p_.expired(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void Reset() {
        p_.reset();
        raw_ = nullptr;
    }

  private:
    std::weak_ptr<T> p_;
    T* raw_ = nullptr;
};

// A shared asset read from a path under the content folder (a clip, a controller, a footstep set).
template <typename T> class Asset {
  public:
    Asset() = default;
    Asset(std::shared_ptr<T> p, std::string path) : p_(std::move(p)), path_(std::move(path)) {}
    T* get() const { return p_.get(); }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return static_cast<bool>(p_); }
    const std::string& path() const { return path_; }
    bool operator==(const Asset& o) const { return p_ == o.p_; }
    std::shared_ptr<T> shared() const { return p_; }

  private:
    std::shared_ptr<T> p_;
    std::string path_;
};

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vector3 position() const {
        Refresh();
        return worldPosition_;
    }
    void SetPosition(const Vector3& p);
    Quaternion rotation() const {
        Refresh();
        return worldRotation_;
    }
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return EulerAngles(rotation()); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Euler(e)); }

    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Euler(e)); }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 lossyScale() const {
        Refresh();
        return worldScale_;
    }

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    // Moves along the object's own axes (Space::Self) or the world's.
    void Translate(const Vector3& v, Space space = Space::Self);
    // Turns about the object's own axes: rot * Euler(e) (Space::Self), or Euler(e) * rot (Space::World).
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void LookAt(const Vector3& target, const Vector3& up = Vector3(0, 1, 0));
    void LookAt(const Transform& target, const Vector3& up = Vector3(0, 1, 0)) {
        LookAt(target.position(), up);
    }

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }

    Transform* parent() const { return parent_; }
    // keepWorld: the object keeps its world pose under the new parent.
    void SetParent(Transform* parent, bool keepWorld = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    Transform* Find(std::string_view name) const; // direct child by name
    Transform& root();
    bool IsChildOf(const Transform& other) const;

    // The world pose as one matrix (translation, rotation, scale).
    glm::mat4 localToWorldMatrix() const;

    // Reads true once the position, rotation or scale changed (also through a parent) since code last set it
    // to false. A change stamps only the transform that changed; a read looks up the parent chain, so that
    // a change never has to visit a whole hierarchy.
    class ChangedFlag {
      public:
        explicit ChangedFlag(Transform* t) : t_(t) {}
        ChangedFlag(const ChangedFlag&) = delete;
        ChangedFlag& operator=(const ChangedFlag&) = delete;
        operator bool() const;
        ChangedFlag& operator=(bool changed);

      private:
        Transform* t_;
    };
    ChangedFlag hasChanged{this};
    // The stamp of the latest change to this transform's world pose (its own or an ancestor's): a holder of a
    // stamp knows the pose is the same while it is unchanged.
    std::uint64_t poseStamp() const {
        std::uint64_t s = changedAt_;
        for (const Transform* t = parent_; t; t = t->parent_)
            s = t->changedAt_ > s ? t->changedAt_ : s;
        return s;
    }
    // A transform watched (for good) by a searcher that keeps copies of where things stand: WatchedClock()
    // advances whenever the world pose of any watched transform changes, once it was read after Watch(), so
    // that the searcher knows its copies hold while the clock does.
    void Watch() { watched_ = true; }
    static std::uint64_t WatchedClock();
    // Told of the changes to the world pose while it watches: of the transform's own at each, and of an
    // ancestor's once the pose was read since the last word (a transform left unread stays stale, and stale
    // descendants are not visited again), so a watcher that reads the pose when it acts on the word hears of
    // every later move. A watcher is removed before it ends.
    class PoseWatcher {
      public:
        // turned: only the transform's own rotation changed (its world position and scale stand).
        virtual void PoseMoved(bool turned) = 0;

      protected:
        ~PoseWatcher() = default;

      private:
        friend class Transform;
        PoseWatcher* next_ = nullptr;
    };
    void AddPoseWatcher(PoseWatcher& w) {
        w.next_ = poseWatchers_;
        poseWatchers_ = &w;
    }
    void RemovePoseWatcher(PoseWatcher& w) {
        for (PoseWatcher** p = &poseWatchers_; *p; p = &(*p)->next_)
            if (*p == &w) {
                *p = w.next_;
                w.next_ = nullptr;
                return;
            }
    }

  private:
    friend class ObjectLifecycle; // ends a hierarchy, letting go of its links at once
    friend class GameObject;
    void MarkChanged(bool turned = false);
    // Brings the cached world pose up to date, from the nearest up-to-date ancestor down, without recursion.
    void Refresh() const {
        if (stale_) RefreshChain();
    }
    void RefreshChain() const;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    // Cached world pose. A stale transform has only stale descendants, so marking stops where it finds one.
    mutable Vector3 worldPosition_{0};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1};
    mutable bool stale_ = true;
    std::uint64_t changedAt_ = 1; // stamp of the last change of this transform's own pose or parent
    std::uint64_t clearedAt_ = 0; // stamp at which code last set hasChanged to false
    bool forcedChanged_ = false;  // hasChanged set to true by code
    bool watched_ = false;
    PoseWatcher* poseWatchers_ = nullptr;
};

class Component {
  public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual const ClassDesc& Desc() const = 0;
    const std::string& ClassName() const { return Desc().name; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // Steps (see the engine's frame contract).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // The empty step marks the component as having none, so that the IK pass stops visiting it.
    virtual void OnAnimatorIK(int /*layerIndex*/) { hasIKStep_ = false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Load-time check of level data the component tolerates but cannot use (an empty needed reference, a
    // short list): each fault is reported with what the component will do.
    virtual void Validate(LevelWarnings&) const {}
    // A field was written by name (a script's set, the inspector), past the component's own steps: for one
    // that keeps what it worked out from its fields.
    virtual void FieldsSet() {}

    // Scheduled steps by operation name, in game time; an unknown name is reported here.
    void Invoke(std::string_view op, float delay);
    void InvokeRepeating(std::string_view op, float first, float period);
    void CancelInvoke();
    void CancelInvoke(std::string_view op);
    bool IsInvoking(std::string_view op) const;
    // Starts a timed sequence: it runs at once up to its first wait.
    void StartSequence(Sequence s);
    void StopAllSequences();

    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    // Engine internals.
    struct State {
        bool awoken = false;
        bool started = false;
        bool enableNotified = false; // OnEnable ran without a matching OnDisable
        bool startQueued = false;    // in the engine's list of pending first-frame steps
    };
    State& state() { return state_; }
    void Bind(GameObject* owner, std::weak_ptr<Component> self, std::uint64_t order) {
        owner_ = owner;
        self_ = std::move(self);
        order_ = order;
        desc_ = &Desc();
    }
    // The description, kept when the component joined its object, so that a type test needs no call.
    const ClassDesc& boundDesc() const { return desc_ ? *desc_ : Desc(); }
    // Grows with each component added, so it orders the components of one object as their list does.
    std::uint64_t order() const { return order_; }
    std::shared_ptr<Component> shared() const { return self_.lock(); }
    void SetEnabledSilently(bool e) { enabled_ = e; }
    void MarkDestroyed() { destroyed_ = true; }
    // False once the base class's empty IK step has run for this component.
    bool hasIKStep() const { return hasIKStep_; }

  private:
    bool hasIKStep_ = true;
    GameObject* owner_ = nullptr;
    std::weak_ptr<Component> self_;
    bool enabled_ = true;
    bool destroyed_ = false;
    std::uint64_t order_ = 0;
    const ClassDesc* desc_ = nullptr;
    State state_;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    GameObject(std::string id, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& id() const { return id_; }
    std::string name;
    int layer = 0;
    bool isStatic = false;

    const std::string& tag() const { return tag_; }
    // An undeclared tag is refused with a warning and the tag stays as it was.
    void SetTag(const std::string& tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool surviveSceneLoads() const { return survive_; }
    void SetSurviveSceneLoads(bool s) { survive_ = s; }
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    template <typename T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T> void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = As<T>(c.get())) out.push_back(t);
    }
    // A final class that declares its own description is exactly the components whose description is its
    // own, so one pointer comparison replaces the cast (which, failing, walks the class tree comparing type
    // names: the bulk of a per-frame search on objects that hold no such component).
    template <typename T> static T* As(Component* c) {
        if constexpr (std::is_final_v<T> &&
                      std::is_same_v<decltype(&T::Desc), const ClassDesc& (T::*)() const>) {
            static const ClassDesc* const mine = &T::StaticDesc();
            return &c->boundDesc() == mine ? static_cast<T*>(c) : nullptr;
        } else
            return dynamic_cast<T*>(c);
    }
    // The object itself first, then its descendants (active ones unless includeInactive), depth first.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children()) {
            const GameObject& g = ch->gameObject();
            if (!includeInactive && !g.activeInHierarchy()) continue;
            if (auto* t = g.GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (Transform* ch : transform_.children())
            ch->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    // The object itself first, then its ancestors.
    template <typename T> T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    Component* GetComponentByClass(std::string_view className) const;

    // Adds a component at run time; it is created (and enabled) at once when the object is active.
    template <typename T> T* AddComponent() {
        auto c = std::make_shared<T>();
        T* raw = c.get();
        AddComponentShared(std::move(c));
        return raw;
    }
    void AddComponentShared(std::shared_ptr<Component> c);

    // Engine internals.
    std::uint64_t serial() const { return serial_; }
    void SetSerial(std::uint64_t s) { serial_ = s; }
    void SetActiveFlagOnly(bool a) { activeSelf_ = a; }
    void SetActiveInHierarchyFlag(bool a) { activeInHierarchy_ = a; }
    void SetTagUnchecked(std::string tag) { tag_ = std::move(tag); }
    void MarkDestroyed() { destroyed_ = true; }
    std::vector<std::shared_ptr<Component>>& mutableComponents() { return components_; }
    // Changes whenever a component is added or removed, so a lookup result can be kept until then.
    std::uint64_t componentsVersion() const { return componentsVersion_; }
    void ComponentsChanged() {
        ++componentsVersion_;
        HierarchyChanged();
    }
    bool inEngine = false; // part of the live object list

  private:
    std::string id_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool survive_ = false;
    bool destroyed_ = false;
    std::uint64_t serial_ = 0;
    std::uint64_t componentsVersion_ = 1;
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
};

inline Transform& Component::transform() const { return owner_->transform(); }
template <typename T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool inc) const {
    return owner_->GetComponentInChildren<T>(inc);
}
template <typename T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }
inline bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

// ---- Type descriptions (need Ref, Asset and Component) ------------------------------------------------

namespace detail {
template <typename T> TypeInfo MakeInfo() {
    if constexpr (std::is_same_v<T, bool>)
        return Basic<T>(TypeKind::Bool, "bool");
    else if constexpr (std::is_same_v<T, int>)
        return Basic<T>(TypeKind::Int, "int");
    else if constexpr (std::is_same_v<T, float>)
        return Basic<T>(TypeKind::Float, "float");
    else if constexpr (std::is_same_v<T, std::string>)
        return Basic<T>(TypeKind::String, "string");
    else if constexpr (std::is_same_v<T, Vector2>)
        return Basic<T>(TypeKind::Vec2, "vec2");
    else if constexpr (std::is_same_v<T, Vector3>)
        return Basic<T>(TypeKind::Vec3, "vec3");
    else if constexpr (std::is_same_v<T, Vector4>)
        return Basic<T>(TypeKind::Vec4, "vec4");
    else if constexpr (std::is_same_v<T, Quaternion>)
        return Basic<T>(TypeKind::Quat, "quat");
    else if constexpr (std::is_same_v<T, Color>)
        return Basic<T>(TypeKind::Color, "color");
    else if constexpr (std::is_enum_v<T>) {
        TypeInfo t = Basic<T>(TypeKind::Enum, "enum");
        t.enumerators = &EnumTableOf<T>();
        t.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
        t.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
        return t;
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Element;
        TypeInfo t = Basic<T>(TypeKind::List, "list");
        t.element = &TypeOf<E>();
        t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
        t.listResize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
        t.listAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
        return t;
    } else if constexpr (IsRef<T>::value) {
        using X = typename IsRef<T>::Target;
        if constexpr (std::is_same_v<X, GameObject>) {
            TypeInfo t = Basic<T>(TypeKind::ObjectRef, "object");
            t.getObject = [](const void* p) { return static_cast<const T*>(p)->get(); };
            t.setObject = [](void* p, GameObject* g) { *static_cast<T*>(p) = T(g); };
            return t;
        } else if constexpr (std::is_same_v<X, Transform>) {
            TypeInfo t = Basic<T>(TypeKind::TransformRef, "transform");
            t.getObject = [](const void* p) -> GameObject* {
                auto* tr = static_cast<const T*>(p)->get();
                return tr ? &tr->gameObject() : nullptr;
            };
            t.setObject = [](void* p, GameObject* g) { *static_cast<T*>(p) = g ? T(&g->transform()) : T(); };
            return t;
        } else {
            static_assert(std::is_base_of_v<Component, X>, "Ref of a component class");
            TypeInfo t = Basic<T>(TypeKind::ComponentRef, "component");
            t.componentClass = []() -> std::string {
                if constexpr (std::is_same_v<X, Component>)
                    return "";
                else
                    return X::kClassName;
            };
            t.getComponent = [](const void* p) -> Component* { return static_cast<const T*>(p)->get(); };
            t.setComponent = [](void* p, Component* c) {
                if (!c) {
                    *static_cast<T*>(p) = T();
                    return true;
                }
                auto* x = dynamic_cast<X*>(c);
                if (!x) return false;
                *static_cast<T*>(p) = T(x);
                return true;
            };
            return t;
        }
    } else if constexpr (IsAsset<T>::value) {
        using X = typename IsAsset<T>::Target;
        TypeInfo t = Basic<T>(TypeKind::Asset, "asset");
        t.assetKind = X::kAssetKind;
        t.getAssetPath = [](const void* p) -> const std::string* {
            auto* a = static_cast<const T*>(p);
            return *a ? &a->path() : nullptr;
        };
        t.setAsset = [](void* p, std::shared_ptr<void> v, const std::string& path) {
            *static_cast<T*>(p) = T(std::static_pointer_cast<X>(v), path);
            return true;
        };
        return t;
    } else if constexpr (DescribedRecord<T>) {
        TypeInfo t = Basic<T>(TypeKind::Record, T::kClassName);
        t.fields = &T::StaticRecord();
        return t;
    } else {
        static_assert(sizeof(T) == 0, "type has no description");
    }
}
} // namespace detail

// A UI notification bound in level data to an operation of a component, with an optional fixed argument.
struct Binding {
    Ref<Component> target;
    std::string op;
    std::string arg;
    bool hasArg = false;
};
namespace detail {
template <> inline TypeInfo MakeInfo<Binding>() {
    TypeInfo t = Basic<Binding>(TypeKind::Binding, "binding");
    return t;
}
} // namespace detail

// Calls a bound operation; the event's own value is passed when the binding has no fixed argument.
void CallBinding(const Binding& b, const OpArg& eventValue);
void CallBindings(const std::vector<Binding>& list, const OpArg& eventValue = {});
// Calls an operation by name on a component, as scheduled steps and bindings do.
bool CallOperation(Component& c, std::string_view op, const OpArg& arg);

// A number as messages and the trace write it (six significant digits).
std::string FormatFloat(double v);

} // namespace kestrin
