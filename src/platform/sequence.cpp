// The awaiters of timed sequences: waits are read from the current engine's clock when they start.
#include "platform/sequence.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kestrin {

namespace detail {
namespace {
// Size classes of 64 bytes up to 4 KiB; larger frames go to the heap. Each thread keeps its own lists (a
// frame freed on another thread than the one that made it simply joins that thread's list).
constexpr std::size_t kGrain = 64, kClasses = 64;
struct FreeFrame {
    FreeFrame* next;
};
// Under the address sanitizer a frame on a free list is poisoned, so a use after its end is still caught.
#if defined(__SANITIZE_ADDRESS__)
void Poison(void* p, std::size_t n) { __asan_poison_memory_region(p, n); }
void Unpoison(void* p, std::size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif
struct FramePool {
    FreeFrame* lists[kClasses] = {};
    ~FramePool() {
        for (std::size_t c = 0; c < kClasses; ++c)
            while (FreeFrame* f = lists[c]) {
                Unpoison(f, c * kGrain);
                lists[c] = f->next;
                ::operator delete(f);
            }
    }
};
thread_local FramePool gPool;
} // namespace

void* SequenceFrameAlloc(std::size_t n) {
    std::size_t c = (n + kGrain - 1) / kGrain;
    if (c >= kClasses) return ::operator new(n);
    if (FreeFrame* f = gPool.lists[c]) {
        Unpoison(f, c * kGrain);
        gPool.lists[c] = f->next;
        return f;
    }
    return ::operator new(c* kGrain);
}

void SequenceFrameFree(void* p, std::size_t n) noexcept {
    std::size_t c = (n + kGrain - 1) / kGrain;
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FreeFrame*>(p);
    f->next = gPool.lists[c];
    gPool.lists[c] = f;
    Poison(f, c * kGrain);
}
} // namespace detail

bool Sequence::await_suspend(Handle parent) {
    Handle child = Release();
    child.promise().clock = parent.promise().clock;
    child.resume();
    if (child.done()) {
        child.destroy();
        return false;
    }
    parent.promise().child = child;
    return true;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    h.promise().waitUntil = *h.promise().clock->time + static_cast<double>(seconds);
    h.promise().readyFrame = 0;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    h.promise().waitUntil = -1;
    h.promise().readyFrame = *h.promise().clock->frame + 1;
}

} // namespace kestrin
