// The awaiters of timed sequences: waits are read from the current engine's clock when they start.
#include "platform/sequence.h"

#include "platform/engine.h"

#include <new>

namespace kestrin {

namespace detail {
namespace {
// Size classes of 64 bytes up to 4 KiB; larger frames go to the heap. Each thread keeps its own lists (a
// frame freed on another thread than the one that made it simply joins that thread's list).
constexpr std::size_t kGrain = 64, kClasses = 64;
struct FreeFrame {
    FreeFrame* next;
};
struct FramePool {
    FreeFrame* lists[kClasses] = {};
    ~FramePool() {
        for (FreeFrame*& head : lists)
            while (head) {
                FreeFrame* f = head;
                head = f->next;
                ::operator delete(f);
            }
    }
};
thread_local FramePool gPool;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer must see each frame's end
#else
constexpr bool kPooled = true;
#endif
} // namespace

void* SequenceFrameAlloc(std::size_t n) {
    std::size_t c = (n + kGrain - 1) / kGrain;
    if (!kPooled || c >= kClasses) return ::operator new(n);
    if (FreeFrame* f = gPool.lists[c]) {
        gPool.lists[c] = f->next;
        return f;
    }
    return ::operator new(c* kGrain);
}

void SequenceFrameFree(void* p, std::size_t n) noexcept {
    std::size_t c = (n + kGrain - 1) / kGrain;
    if (!kPooled || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FreeFrame*>(p);
    f->next = gPool.lists[c];
    gPool.lists[c] = f;
}
} // namespace detail

bool Sequence::await_suspend(Handle parent) {
    Handle child = Release();
    child.resume();
    if (child.done()) {
        child.destroy();
        return false;
    }
    parent.promise().child = child;
    return true;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    h.promise().waitUntil = Engine::Get().time() + static_cast<double>(seconds);
    h.promise().readyFrame = 0;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    h.promise().waitUntil = -1;
    h.promise().readyFrame = Engine::Get().frameCount() + 1;
}

} // namespace kestrin
