// The object model's steps that reach the engine: parenting and activation, enabling, tags, added components,
// scheduled steps and sequences. Apart from object.cpp so that the model itself needs nothing of the engine,
// which is built on it.
#include "platform/engine.h"
#include "platform/object.h"

#include <algorithm>
#include <atomic>

namespace kestrin {

void Transform::SetParent(Transform* p, bool keepWorld) {
    if (p == parent_ || p == this) return;
    if (p && p->IsChildOf(*this)) return; // would make a cycle
    // The world pose is only needed when it is kept: a level being built never computes it here.
    Vector3 wp = keepWorld ? position() : Vector3(0);
    Quaternion wr = keepWorld ? rotation() : Quaternion(1, 0, 0, 0);
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    HierarchyChanged();
    MarkChanged();
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
    }
    MarkChanged();
    if (owner_->inEngine) Engine::Get().OnActiveChanged(*owner_);
}

void Component::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (owner_ && owner_->inEngine) Engine::Get().OnComponentEnabledChanged(*this);
}

void Component::Invoke(std::string_view op, float delay) { Engine::Get().Invoke(*this, op, delay, -1); }
void Component::InvokeRepeating(std::string_view op, float first, float period) {
    Engine::Get().Invoke(*this, op, first, period < 0 ? 0 : period);
}
void Component::CancelInvoke() { Engine::Get().CancelInvoke(*this, ""); }
void Component::CancelInvoke(std::string_view op) { Engine::Get().CancelInvoke(*this, op); }
bool Component::IsInvoking(std::string_view op) const { return Engine::Get().IsInvoking(*this, op); }
void Component::StartSequence(Sequence s) { Engine::Get().StartSequence(*this, std::move(s)); }
void Component::StopAllSequences() { Engine::Get().StopSequences(*this); }

void GameObject::SetTag(const std::string& tag) {
    if (tag == tag_) return;
    Engine* e = Engine::TryGet();
    if (e && !e->IsTagDeclared(tag)) {
        e->LogWarning("tag \"" + tag + "\" is not declared in tags.json; object \"" + name + "\" keeps \"" +
                      tag_ + "\"");
        return;
    }
    std::string old = tag_;
    tag_ = tag;
    if (e && inEngine) e->OnTagChanged(*this, old);
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    if (inEngine) Engine::Get().OnActiveChanged(*this);
}

void GameObject::AddComponentShared(std::shared_ptr<Component> c) {
    // Components may be made on a loading thread; the number only has to grow along an object's list.
    static std::atomic<std::uint64_t> nextOrder{1};
    c->Bind(this, c, nextOrder.fetch_add(1, std::memory_order_relaxed));
    Component* raw = c.get();
    components_.push_back(std::move(c));
    ComponentsChanged();
    if (inEngine && activeInHierarchy_) Engine::Get().ActivateComponent(*raw);
}

} // namespace kestrin
