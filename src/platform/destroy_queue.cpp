/*
 * Holds weak references to the objects and components due to end, so a queued destroy keeps
 * nothing alive and a target that is already gone drops out when the lists are taken. Promote has
 * to run before TakeObjects for a delayed destroy to come out in the same frame.
 */
#include "platform/destroy_queue.h"

#include "platform/object.h"

#include <algorithm>

namespace kestrin {

void DestroyQueue::Add(GameObject& g) { objects_.push_back(g.weak_from_this()); }
void DestroyQueue::AddDelayed(GameObject& g, double due) { delayed_.push_back({due, g.weak_from_this()}); }
void DestroyQueue::Add(Component& c) { components_.push_back(c.shared()); }

void DestroyQueue::Promote(double now) {
    for (auto& [due, w] : delayed_)
        if (due <= now) objects_.push_back(w);
    // Uses the same <= as the loop above, so an entry due at 5.0 moves at now 5.0 and leaves here
    // once. Expired entries go early instead of waiting for their time.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](auto& d) { return d.first <= now || d.second.expired(); }),
                   delayed_.end());
}

void DestroyQueue::TakeComponents(std::vector<std::shared_ptr<Component>>& out) {
    takingComponents_.swap(components_);
    for (auto& w : takingComponents_)
        if (auto c = w.lock()) out.push_back(std::move(c));
    takingComponents_.clear();
}

void DestroyQueue::TakeObjects(std::vector<std::shared_ptr<GameObject>>& out) {
    takingObjects_.swap(objects_);
    for (auto& w : takingObjects_)
        if (auto g = w.lock()) out.push_back(std::move(g));
    takingObjects_.clear();
}

void DestroyQueue::Clear() {
    objects_.clear();
    components_.clear();
    delayed_.clear();
}

} // namespace kestrin
