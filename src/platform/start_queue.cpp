#include "platform/start_queue.h"

#include "platform/object.h"

#include <algorithm>

namespace kestrin {

void StartQueue::Queue(Component& c) {
    auto& st = c.state();
    if (st.startQueued || st.started || !st.awoken) return;
    st.startQueued = true;
    pending_.push_back({c.shared(), c.gameObject().serial(), c.order()});
}

void StartQueue::Run(std::uint64_t serialLimit) {
    // In object creation order, then component order. A component queued during the pass runs in it when it
    // comes later in that order on an object that existed when the pass began; otherwise in the next pass.
    // One that is no longer enabled and active leaves the list: enabling or activating queues it again.
    if (pending_.empty()) return;
    running_.swap(pending_);
    std::sort(running_.begin(), running_.end());
    std::size_t carried = 0; // entries of pending_ already judged to wait for the next pass
    for (std::size_t i = 0; i < running_.size(); ++i) {
        std::shared_ptr<Component> c = running_[i].component.lock();
        if (!c) continue;
        auto& st = c->state();
        st.startQueued = false;
        GameObject& g = c->gameObject();
        if (st.started || c->destroyed() || !c->enabled() || !g.activeInHierarchy() || g.destroyed())
            continue;
        st.started = true;
        c->Start();
        if (pending_.size() == carried) continue;
        const PendingStart here = running_[i];
        for (std::size_t k = carried; k < pending_.size();) {
            PendingStart& e = pending_[k];
            if (e.serial < serialLimit && here < e) {
                auto at = std::upper_bound(running_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                           running_.end(), e);
                running_.insert(at, std::move(e));
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
        carried = pending_.size();
    }
    running_.clear();
}

} // namespace kestrin
