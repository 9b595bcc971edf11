/*
 * Keeps delayed and repeating calls to components in one heap and makes the due ones in RunDue.
 * Cancelling only marks an entry, which leaves the heap when it reaches the top or when Compact
 * sweeps it out; cancelled_ counts the marked ones still inside.
 */
#include "platform/scheduler.h"

#include "platform/object.h"
#include "platform/reflect.h"

#include <algorithm>

namespace kestrin {

void Scheduler::Push(Entry e) {
    heap_.push_back(std::move(e));
    std::push_heap(heap_.begin(), heap_.end(), Later);
}

void Scheduler::Schedule(Component& c, const OpDesc* op, double due, float period) {
    Push({due, nextOrder_++, c.shared(), &c, op, period});
}

void Scheduler::Cancel(const Component& c, std::string_view op) {
    for (auto& e : heap_)
        if (!e.cancelled && e.raw == &c && (op.empty() || e.op->name == op)) {
            e.cancelled = true;
            ++cancelled_;
        }
    // Sweeps only when over half the heap is marked: 17 of 33 triggers it, 17 of 34 does not.
    if (cancelled_ > 16 && cancelled_ * 2 > heap_.size()) Compact();
}

bool Scheduler::IsScheduled(const Component& c, std::string_view op) const {
    for (auto& e : heap_)
        if (!e.cancelled && e.raw == &c && !e.target.expired() && !c.destroyed() &&
            (op.empty() || e.op->name == op))
            return true;
    return false;
}

void Scheduler::Compact() {
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(),
                               [](const Entry& e) { return e.cancelled || e.target.expired(); }),
                heap_.end());
    // Removing entries breaks the heap order, so it is rebuilt.
    std::make_heap(heap_.begin(), heap_.end(), Later);
    cancelled_ = 0;
}

void Scheduler::RunDue(double now) {
    while (!heap_.empty() && heap_.front().due <= now) {
        std::pop_heap(heap_.begin(), heap_.end(), Later);
        Entry e = std::move(heap_.back());
        heap_.pop_back();
        if (e.cancelled) {
            --cancelled_;
            continue;
        }
        auto target = e.target.lock();
        if (!target || target->destroyed()) continue;
        if (e.period >= 0) {
            // Repeating: the next due time follows from this one; a zero period runs once a frame.
            Entry next = e;
            // Due at 1.0 with period 0.5 and now 1.7, it runs for 1.0 and 1.5, then waits for 2.0.
            // A zero period lands just past now, which lets the loop end.
            next.due = e.period > 0 ? e.due + e.period : now + 1e-9;
            next.order = nextOrder_++;
            // Queued before the call, so that the operation can cancel its own repetition.
            Push(std::move(next));
        }
        e.op->call(target->Desc().self(target.get()), OpArg{});
    }
}

} // namespace kestrin
