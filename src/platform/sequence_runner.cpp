/*
 * Drives coroutines from one list of entries, a pass per frame. Start runs a sequence to its first
 * wait and appends its entry, and Run resumes those whose wait has ended. Stop and StopAllOf only
 * mark entries dead; the end of Run destroys their frames and recycles the entries. Waits read
 * clock_ through a pointer kept in each promise, so the runner has to stay in place while
 * sequences live.
 */
#include "platform/sequence_runner.h"

#include "platform/object.h"

#include <algorithm>

namespace kestrin {

namespace {
// Entries of ended sequences, for the next ones, as coroutine frames are kept (per thread, for the process).
std::vector<std::unique_ptr<SequenceRunner::Entry>>& Spare() {
    thread_local std::vector<std::unique_ptr<SequenceRunner::Entry>> spare = [] {
        std::vector<std::unique_ptr<SequenceRunner::Entry>> v;
        v.reserve(64);
        return v;
    }();
    return spare;
}
} // namespace

SequenceRunner::SequenceRunner(const double& time, const std::uint64_t& frame) : clock_{&time, &frame} {
    // Room for the sequences of a level, so that the first ones do not grow the list.
    entries_.reserve(64);
}

SequenceRunner::~SequenceRunner() { Clear(); }

void SequenceRunner::Clear() {
    for (auto& s : entries_) {
        if (s->handle) s->handle.destroy();
        s->handle = {};
        s->owner.reset();
        Spare().push_back(std::move(s));
    }
    entries_.clear();
}

void SequenceRunner::Start(Component& c, Sequence s) {
    // On either early return s still owns the coroutine, so its destructor frees the frame without
    // running any of it.
    if (!s) return;
    if (!c.gameObject().activeInHierarchy() || c.destroyed()) return; // an inactive object runs no sequence
    // Entries of ended sequences are kept for the next ones: starting a sequence does not allocate one.
    std::unique_ptr<Entry> e;
    if (auto& spare = Spare(); !spare.empty()) {
        e = std::move(spare.back());
        spare.pop_back();
        *e = Entry{};
    } else {
        e = std::make_unique<Entry>();
    }
    e->owner = c.shared();
    e->ownerRaw = &c;
    e->handle = s.Release();
    // The sequence may itself start others and so grow entries_; the Entry stays put on the heap,
    // where a reference into the vector would dangle.
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    raw->running = true;
    // Set before the resume, because the first wait already dereferences the clock.
    raw->handle.promise().clock = &clock_;
    raw->handle.resume();
    raw->running = false;
    if (raw->handle.done()) raw->dead = true;
}

// Marks only, so a sequence may stop its own component: it runs on to its next suspension, and its
// frame is destroyed once it is no longer running.
void SequenceRunner::Stop(const Component& c) {
    for (auto& s : entries_)
        if (s->ownerRaw == &c) s->dead = true;
}

void SequenceRunner::StopAllOf(const GameObject& g) {
    for (auto& s : entries_) {
        auto o = s->owner.lock();
        if (!o || &o->gameObject() == &g) s->dead = true;
    }
}

bool SequenceRunner::Step(Sequence::Handle h, std::uint64_t frame, double time) {
    auto& p = h.promise();
    if (p.child) {
        // The innermost sequence advances first; when it ends, its parent goes on in the same
        // pass.
        if (!Step(p.child, frame, time)) return false;
        // Destroyed and cleared before the parent resumes, since the parent may at once await
        // another sequence, which fills child again.
        p.child.destroy();
        p.child = {};
        h.resume();
        return h.done();
    }
    if (p.lastPassFrame == frame) return false;
    // A nonzero readyFrame means a frame wait: NextFrame in frame 10 stores 11. Otherwise the time
    // decides: 0.5 s begun at 2.0 ends at the first pass with time >= 2.5.
    bool ready = p.readyFrame ? frame >= p.readyFrame : time >= p.waitUntil;
    if (!ready) return false;
    p.lastPassFrame = frame;
    p.readyFrame = 0;
    h.resume();
    return h.done();
}

void SequenceRunner::Run(std::uint64_t frame, double time) {
    // Entries added during the pass have already run to their first wait in Start, so they are
    // left for the next pass.
    std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry* s = entries_[i].get();
        if (s->dead) continue;
        auto owner = s->owner.lock();
        if (!owner || owner->destroyed() || !owner->gameObject().activeInHierarchy()) {
            s->dead = true;
            continue;
        }
        s->running = true;
        if (Step(s->handle, frame, time)) s->dead = true;
        s->running = false;
    }
    // Closes the gaps in place, which keeps the survivors in start order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::unique_ptr<Entry>& s = entries_[i];
        if (s->dead && !s->running) {
            s->handle.destroy();
            s->handle = {};
            s->owner.reset();
            Spare().push_back(std::move(s));
        } else {
            if (kept != i) entries_[kept] = std::move(s);
            ++kept;
        }
    }
    entries_.resize(kept);
}

} // namespace kestrin
