// The engine's objects: creation, activation, destroying (at the end of the frame or with the scene) and
// copies of templates.
#include "platform/object_lifecycle.h"

#include "platform/level_copy.h"
#include "platform/scheduler.h"
#include "platform/sequence_runner.h"
#include "platform/trace_log.h"

#include <algorithm>

namespace kestrin {

// ---- Objects and lifecycle ----

std::shared_ptr<GameObject> ObjectLifecycle::CreateObject(const std::string& name, Transform* parent) {
    auto g = std::make_shared<GameObject>("runtime#" + std::to_string(nextCopy_++), name);
    if (parent) g->transform().SetParent(parent, false);
    AddObjects({g});
    trace_.Emit("created", {{"object", name}});
    return g;
}

void ObjectLifecycle::AddObjects(const std::vector<std::shared_ptr<GameObject>>& objs) {
    for (auto& g : objs) {
        g->SetSerial(nextSerial_++);
        g->inEngine = true;
        objects_.push_back(g);
    }
    HierarchyChanged();
    // Active flags in hierarchy first, so creation steps see a consistent world.
    for (auto& g : objs) {
        Transform* p = g->transform().parent();
        bool parentActive = !p || p->gameObject().activeInHierarchy();
        g->SetActiveInHierarchyFlag(g->activeSelf() && parentActive);
        if (g->activeInHierarchy()) tags_.Add(*g);
    }
    for (auto& g : objs) {
        if (!g->activeInHierarchy() || g->destroyed()) continue;
        auto& comps = g->mutableComponents();
        for (std::size_t k = 0; k < comps.size(); ++k) {
            ActivateComponent(*comps[k]);
            if (!g->activeInHierarchy()) break;
        }
    }
}

void ObjectLifecycle::ActivateComponent(Component& c) {
    auto& st = c.state();
    if (!st.awoken) {
        st.awoken = true;
        c.Awake();
    }
    if (c.enabled() && !st.enableNotified && c.gameObject().activeInHierarchy() && !c.destroyed()) {
        st.enableNotified = true;
        c.OnEnable();
    }
    if (!st.started && c.enabled() && c.gameObject().activeInHierarchy() && !c.destroyed()) starts_.Queue(c);
}

void ObjectLifecycle::SetOneActive(GameObject& g, bool parentActive, bool announce) {
    bool now = g.activeSelf() && parentActive;
    if (now == g.activeInHierarchy()) return;
    g.SetActiveInHierarchyFlag(now);
    if (now) {
        tags_.Add(g);
        if (announce && trace_.tracing()) trace_.Emit("shown", {{"object", g.name}});
        auto& comps = g.mutableComponents();
        for (std::size_t k = 0; k < comps.size() && g.activeInHierarchy(); ++k)
            ActivateComponent(*comps[k]);
    } else {
        tags_.Remove(g, g.tag());
        if (announce && trace_.tracing()) trace_.Emit("hidden", {{"object", g.name}});
        for (auto& c : g.mutableComponents()) {
            if (c->state().enableNotified) {
                c->state().enableNotified = false;
                c->OnDisable();
            }
        }
        sequences_.StopAllOf(g);
    }
}

void ObjectLifecycle::SetHierarchyActive(GameObject& root, bool parentActive, bool announce) {
    // Depth first, the object before its children, with an explicit stack so that a deep hierarchy cannot
    // exhaust the thread's. Only the object that was switched is announced; its hierarchy follows it. A
    // child reads its parent's state when its turn comes, since steps may switch or reparent objects.
    SetOneActive(root, parentActive, announce);
    std::vector<std::weak_ptr<GameObject>> stack;
    auto pushChildren = [&](GameObject& g) {
        auto& kids = g.transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back((*it)->gameObject().weak_from_this());
    };
    pushChildren(root);
    while (!stack.empty()) {
        auto g = stack.back().lock();
        stack.pop_back();
        if (!g) continue;
        Transform* p = g->transform().parent();
        SetOneActive(*g, p && p->gameObject().activeInHierarchy(), false);
        pushChildren(*g);
    }
}

void ObjectLifecycle::OnActiveChanged(GameObject& g) {
    if (g.destroyed()) return;
    Transform* p = g.transform().parent();
    SetHierarchyActive(g, !p || p->gameObject().activeInHierarchy(), true);
}

void ObjectLifecycle::OnComponentEnabledChanged(Component& c) {
    auto& st = c.state();
    if (!c.gameObject().activeInHierarchy() || c.destroyed()) return;
    if (c.enabled()) {
        ActivateComponent(c);
    } else if (st.enableNotified) {
        st.enableNotified = false;
        c.OnDisable();
    }
}

void ObjectLifecycle::OnTagChanged(GameObject& g, const std::string& oldTag) {
    if (g.activeInHierarchy()) {
        tags_.Remove(g, oldTag);
        tags_.Add(g);
    }
    if (trace_.tracing()) trace_.Emit("tag", {{"object", g.name}, {"tag", g.tag()}});
}

void ObjectLifecycle::Destroy(GameObject* g, float delay) {
    if (!g || g->destroyed()) return;
    if (delay > 0)
        destroys_.AddDelayed(*g, time_ + delay);
    else
        destroys_.Add(*g);
}

void ObjectLifecycle::Destroy(Component* c) {
    if (!c || c->destroyed()) return;
    destroys_.Add(*c);
}

void ObjectLifecycle::DestroyComponentNow(Component& c) {
    if (c.destroyed()) return;
    if (c.state().enableNotified) {
        c.state().enableNotified = false;
        c.OnDisable();
    }
    if (c.state().awoken) c.OnDestroy();
    c.MarkDestroyed();
    scheduler_.Cancel(c, "");
    sequences_.Stop(c);
    auto& comps = c.gameObject().mutableComponents();
    GameObject& owner = c.gameObject();
    comps.erase(std::remove_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; }),
                comps.end());
    owner.ComponentsChanged();
}

void ObjectLifecycle::EndObject(GameObject& g, bool announce, bool bulk, bool parentEnds) {
    if (!bulk && g.activeInHierarchy()) tags_.Remove(g, g.tag());
    for (auto& c : g.mutableComponents()) {
        if (c->state().enableNotified) {
            c->state().enableNotified = false;
            c->OnDisable();
        }
    }
    for (auto& c : g.mutableComponents()) {
        if (c->state().awoken) c->OnDestroy();
        c->MarkDestroyed();
        // A destroyed target's scheduled steps and sequences are dropped when their turn comes; in a bulk
        // end that keeps the scene's end linear in its objects.
        if (!bulk) {
            scheduler_.Cancel(*c, "");
            sequences_.Stop(*c);
        }
    }
    g.SetActiveInHierarchyFlag(false);
    g.MarkDestroyed();
    if (announce && trace_.tracing()) trace_.Emit("destroyed", {{"object", g.name}});
    Transform& t = g.transform();
    if (parentEnds) {
        // A bulk end ends the parent right after its children: the parent lets go of them all at once
        // instead of each child searching its sibling list.
        t.parent_ = nullptr;
        t.MarkChanged();
    } else {
        t.SetParent(nullptr, false);
    }
    for (Transform* c : t.children_)
        if (c->parent_ == &t) {
            c->parent_ = nullptr;
            c->MarkChanged();
        }
    t.children_.clear();
    g.inEngine = false;
    g.mutableComponents().clear();
    g.ComponentsChanged();
}

void ObjectLifecycle::DestroyNow(GameObject& root, bool announce, bool bulk) {
    if (root.destroyed()) return;
    // Children before their parent, iteratively: the hierarchy's depth is not the stack's. The lists are
    // the engine's own, kept for the next destroy; a destroy started from inside one (never in this engine's
    // own steps) gets fresh ones.
    std::vector<std::shared_ptr<GameObject>> ownOrder, ownStack;
    bool reuse = !destroyListsInUse_;
    std::vector<std::shared_ptr<GameObject>>& order = reuse ? destroyOrder_ : ownOrder;
    std::vector<std::shared_ptr<GameObject>>& stack = reuse ? destroyStack_ : ownStack;
    destroyListsInUse_ = true;
    order.clear();
    stack.clear();
    stack.push_back(root.shared_from_this());
    while (!stack.empty()) {
        auto g = std::move(stack.back());
        stack.pop_back();
        for (Transform* ch : g->transform().children())
            if (!ch->gameObject().destroyed()) stack.push_back(ch->gameObject().shared_from_this());
        order.push_back(std::move(g));
    }
    // `order` has each parent before its descendants; ending it backwards ends children first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject& g = **it;
        if (g.destroyed()) continue;
        EndObject(g, announce && &g == &root, bulk, bulk && &g != &root);
    }
    if (!bulk)
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [](const std::shared_ptr<GameObject>& g) { return g->destroyed(); }),
                       objects_.end());
    order.clear();
    if (reuse) destroyListsInUse_ = false;
}

void ObjectLifecycle::RunDestroys() {
    destroys_.Promote(time_);
    // Lists kept from frame to frame: a frame that destroys something allocates nothing for it.
    destroyingComponents_.clear();
    destroys_.TakeComponents(destroyingComponents_);
    for (auto& c : destroyingComponents_)
        DestroyComponentNow(*c);
    destroyingComponents_.clear();
    destroyingObjects_.clear();
    destroys_.TakeObjects(destroyingObjects_);
    for (auto& g : destroyingObjects_)
        DestroyNow(*g, true);
    destroyingObjects_.clear();
}

void ObjectLifecycle::EndSceneObjects(const std::function<bool(const GameObject&)>& alsoEnd) {
    std::vector<std::shared_ptr<GameObject>> doomed;
    for (auto& g : objects_) {
        // Only roots are ended (their hierarchies with them); a surviving root keeps its whole hierarchy.
        if (g->transform().parent()) continue;
        if (g->surviveSceneLoads() && !(alsoEnd && alsoEnd(*g))) continue;
        doomed.push_back(g);
    }
    for (auto& g : doomed)
        DestroyNow(*g, false, true); // the scene change is the event
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::shared_ptr<GameObject>& g) { return g->destroyed(); }),
                   objects_.end());
    tags_.Clear();
    for (auto& g : objects_)
        if (g->activeInHierarchy()) tags_.Add(*g);
    destroys_.Clear();
}

GameObject* ObjectLifecycle::FindObject(std::string_view name) const {
    for (auto& g : objects_)
        if (g->activeInHierarchy() && g->name == name) return g.get();
    return nullptr;
}

GameObject* ObjectLifecycle::FindById(std::string_view id) const {
    for (auto& g : objects_)
        if (g->id() == id) return g.get();
    return nullptr;
}

void ObjectLifecycle::CopyObjectTree(GameObject& src, Transform* parent,
                                     std::vector<std::pair<GameObject*, GameObject*>>& map,
                                     std::vector<std::shared_ptr<GameObject>>& out) {
    auto g = std::make_shared<GameObject>(src.id() + "#" + std::to_string(nextCopy_++), src.name);
    g->SetTagUnchecked(src.tag());
    g->layer = src.layer;
    g->isStatic = src.isStatic;
    g->SetActiveFlagOnly(src.activeSelf());
    g->transform().SetLocalPosition(src.transform().localPosition());
    g->transform().SetLocalRotation(src.transform().localRotation());
    g->transform().SetLocalScale(src.transform().localScale());
    if (parent) g->transform().SetParent(parent, false);
    for (auto& c : src.components()) {
        const ClassDesc& d = c->Desc();
        if (!d.create) continue;
        std::shared_ptr<Component> copy = d.create();
        CopyFields(*c, *copy);
        g->AddComponentShared(copy);
    }
    map.push_back({&src, g.get()});
    out.push_back(g);
    std::vector<Transform*> kids = src.transform().children();
    for (Transform* ch : kids)
        CopyObjectTree(ch->gameObject(), &g->transform(), map, out);
}

GameObject* ObjectLifecycle::Instantiate(GameObject& original, const Vector3& position,
                                         const Quaternion& rotation, Transform* parent) {
    std::vector<std::pair<GameObject*, GameObject*>> map;
    std::vector<std::shared_ptr<GameObject>> made;
    CopyObjectTree(original, nullptr, map, made);
    GameObject* root = made.front().get();
    for (auto& g : made)
        for (auto& c : g->components())
            RemapReferences(*c, map);
    if (parent) root->transform().SetParent(parent, false);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    // A copy is always created active at its root, whatever the template's own flag.
    root->SetActiveFlagOnly(true);
    AddObjects(made);
    trace_.Emit("created", {{"object", root->name}, {"from", original.id()}});
    return root;
}

} // namespace kestrin
