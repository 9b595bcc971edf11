/*
 * Keeps world poses of a transform tree lazily, answers lookups in the hierarchy, and calls
 * component operations by name. A setter changes only local values; MarkChanged then stamps the
 * transform, tells its watchers and marks the subtree stale. The next read of a world pose
 * recomputes just the stale part of the parent chain. Bindings run through CallBinding into
 * CallOperation, which converts the argument to the kind the operation takes.
 */
#include "platform/object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace kestrin {

namespace detail {
std::shared_ptr<GameObject> SharedOf(GameObject* g) { return g->weak_from_this().lock(); }
// The transform is a member of its object, so the pointer shares the object's count: a weak handle
// to the transform expires with the object. Empty when no shared_ptr owns the object.
std::shared_ptr<Transform> SharedOf(Transform* t) {
    auto owner = t->gameObject().weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<Transform>(owner, t);
}
std::shared_ptr<Component> SharedOfComponent(Component* c) { return c->shared(); }
} // namespace detail

// ---- Transform ----

namespace {
// Change stamps: one clock for every transform. Scenes may be built on a loading thread.
std::atomic<std::uint64_t> gChangeClock{2};
// Starts above the initial changedAt_ of 1, and clearedAt_ starts at 0, so a new transform reads
// as changed until code clears the flag.
std::uint64_t NextStamp() { return gChangeClock.fetch_add(1, std::memory_order_relaxed); }
std::atomic<std::uint64_t> gWatchedClock{1};
void WatchedMoved() { gWatchedClock.fetch_add(1, std::memory_order_relaxed); }
} // namespace

Transform::~Transform() = default;

void Transform::RefreshChain() const {
    // The stale part of the chain, nearest first; it ends at the root or at an up-to-date ancestor.
    thread_local std::vector<const Transform*> chain;
    chain.clear();
    // Stopping at the first fresh ancestor is enough, because a stale transform has only stale
    // descendants: nothing above a fresh one can be stale.
    for (const Transform* t = this; t && t->stale_; t = t->parent_)
        chain.push_back(t);
    // Runs from the topmost stale transform down, as each step reads its parent's finished world
    // pose. With a parent at (10,0,0), unrotated and scaled by 2, a local position of (1,0,0)
    // gives (12,0,0).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform& t = **it;
        if (const Transform* p = t.parent_) {
            t.worldPosition_ = p->worldPosition_ + p->worldRotation_ * (p->worldScale_ * t.localPosition_);
            t.worldRotation_ = p->worldRotation_ * t.localRotation_;
            t.worldScale_ = p->worldScale_ * t.localScale_;
        } else {
            t.worldPosition_ = t.localPosition_;
            t.worldRotation_ = t.localRotation_;
            t.worldScale_ = t.localScale_;
        }
        t.stale_ = false;
    }
}

glm::mat4 Transform::localToWorldMatrix() const {
    Refresh();
    glm::mat4 m = glm::mat4_cast(worldRotation_);
    // Scaling the rotation's columns applies scale before rotation, the same order as
    // TransformPoint.
    m[0] *= worldScale_.x;
    m[1] *= worldScale_.y;
    m[2] *= worldScale_.z;
    m[3] = glm::vec4(worldPosition_, 1.0f);
    return m;
}

std::uint64_t Transform::WatchedClock() { return gWatchedClock.load(std::memory_order_relaxed); }

Transform::ChangedFlag::operator bool() const {
    if (t_->forcedChanged_) return true;
    // An ancestor's change counts too. Cleared at stamp 7, the flag reads true once this transform
    // or a parent carries 8 or more.
    for (const Transform* t = t_; t; t = t->parent_)
        if (t->changedAt_ > t_->clearedAt_) return true;
    return false;
}

Transform::ChangedFlag& Transform::ChangedFlag::operator=(bool changed) {
    t_->forcedChanged_ = changed;
    // A fresh stamp is later than each change made so far, so only later ones show. Setting true
    // takes no stamp and holds until the flag is set to false.
    if (!changed) t_->clearedAt_ = NextStamp();
    return *this;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Refresh();
    return worldPosition_ + worldRotation_ * (worldScale_ * p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Vector3 s = lossyScale();
    Vector3 local = glm::inverse(rotation()) * (p - position());
    // Undoes TransformPoint in reverse: move, rotation, then scale. An axis with zero scale cannot
    // be undone and yields 0 instead of dividing by zero.
    return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::MarkChanged(bool turned) {
    changedAt_ = NextStamp();
    if (watched_) WatchedMoved();
    // Runs before stale_ is set, so a pose read inside PoseMoved can still be the old one: a
    // watcher should note the word and read later. It must not remove itself here, since that
    // clears the next_ this loop follows.
    for (PoseWatcher* w = poseWatchers_; w; w = w->next_)
        w->PoseMoved(turned);
    // Its descendants are stale already; a watched one among them moved the clock when it became stale (a
    // watched transform is read, and so up to date, when its watch begins).
    if (stale_) return;
    thread_local std::vector<Transform*> stack;
    stack.clear();
    stack.push_back(this);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->stale_) continue;
        t->stale_ = true;
        if (t->watched_ && t != this) WatchedMoved();
        // Descendants get false even for a pure turn, as a parent's rotation also carries their
        // positions along. A watcher must not move transforms from here: a nested MarkChanged
        // would clear the shared stack in mid-walk.
        if (t != this)
            for (PoseWatcher* w = t->poseWatchers_; w; w = w->next_)
                w->PoseMoved(false);
        for (Transform* c : t->children_)
            if (!c->stale_) stack.push_back(c);
    }
}

void Transform::SetPosition(const Vector3& p) {
    // Parent space is what is stored, so the world point is converted with the parent's current
    // pose.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // Normalizing keeps rounding errors from building up over repeated turns.
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q));
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q;
    MarkChanged(true);
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkChanged();
}

void Transform::Translate(const Vector3& v, Space space) {
    // Self applies the rotation but not the scale, so the distance moved is the length of v in
    // world units.
    SetPosition(position() + (space == Space::Self ? rotation() * v : v));
}

void Transform::Rotate(const Vector3& e, Space space) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(glm::normalize(localRotation_ * Euler(e)));
    else
        SetRotation(Euler(e) * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    if (space == Space::Self)
        SetLocalRotation(glm::normalize(localRotation_ * AngleAxis(degrees, axis)));
    else
        SetRotation(AngleAxis(degrees, axis) * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 d = target - position();
    // A target at the transform's own position gives no direction, so the rotation stays.
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, up));
}

Transform* Transform::Find(std::string_view name) const {
    // With several children of the same name, the first in child order wins.
    for (Transform* c : children_)
        if (c->gameObject().name == name) return c;
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    // Starts at the transform itself, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// ---- Component ----

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_;
}

// ---- GameObject ----

GameObject::GameObject(std::string id, std::string n)
    : name(std::move(n)), id_(std::move(id)), transform_(this) {}

Component* GameObject::GetComponentByClass(std::string_view className) const {
    // Compares the exact class name; a base class's name does not find a derived component.
    for (auto& c : components_)
        if (!c->destroyed() && c->ClassName() == className) return c.get();
    return nullptr;
}

namespace {
std::atomic<std::uint64_t> hierarchyStamp{1};
}
std::uint64_t HierarchyStamp() { return hierarchyStamp.load(std::memory_order_relaxed); }
void HierarchyChanged() { hierarchyStamp.fetch_add(1, std::memory_order_relaxed); }

// ---- Operations by name ----

std::string FormatFloat(double v) {
    char buf[32];
    // 3.14159265 becomes 3.14159 and 1234567 becomes 1.23457e+06, so the buffer has ample room.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool CallOperation(Component& c, std::string_view opName, const OpArg& arg) {
    const ClassDesc& d = c.Desc();
    const OpDesc* op = d.FindOp(opName);
    if (!op) return false;
    // The conversions fill the member for op->param and leave a.kind as it came. Text that is no
    // number gives 0, and "12.7" for an Int gives 12.
    OpArg a = arg;
    if (op->param == OpArg::Kind::Int && arg.kind == OpArg::Kind::Text) a.i = std::atoi(arg.text.c_str());
    if (op->param == OpArg::Kind::Float && arg.kind == OpArg::Kind::Text)
        a.f = std::strtof(arg.text.c_str(), nullptr);
    // Exactly "true" or "1"; other text, such as "True", is false.
    if (op->param == OpArg::Kind::Bool && arg.kind == OpArg::Kind::Text)
        a.b = arg.text == "true" || arg.text == "1";
    if (op->param == OpArg::Kind::Text && arg.kind != OpArg::Kind::Text) {
        if (arg.kind == OpArg::Kind::Int)
            a.text = std::to_string(arg.i);
        else if (arg.kind == OpArg::Kind::Float)
            a.text = FormatFloat(arg.f);
    }
    if (op->param == OpArg::Kind::Float && arg.kind == OpArg::Kind::Int) a.f = static_cast<float>(arg.i);
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (op->param == OpArg::Kind::Int && arg.kind == OpArg::Kind::Float) a.i = static_cast<int>(arg.f);
    op->call(d.self(&c), a);
    return true;
}

void CallBinding(const Binding& b, const OpArg& eventValue) {
    Component* c = b.target.get();
    if (!c) return; // a binding whose target was destroyed does nothing
    OpArg a = eventValue;
    // A fixed argument replaces the event's value entirely. It travels as text, so "0.5" reaches a
    // Float operation as 0.5 through CallOperation.
    if (b.hasArg) {
        a = OpArg{};
        a.kind = OpArg::Kind::Text;
        a.text = b.arg;
    }
    CallOperation(*c, b.op, a);
}

void CallBindings(const std::vector<Binding>& list, const OpArg& eventValue) {
    // Copy: an operation may change the list (a control destroyed by its own button).
    std::vector<Binding> copy = list;
    // The copies hold weak handles, so a target freed by an earlier operation is skipped by
    // CallBinding.
    for (auto& b : copy)
        CallBinding(b, eventValue);
}

} // namespace kestrin
