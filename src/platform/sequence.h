#pragma once
// Timed sequences: C++20 coroutines that wait seconds of game time or one frame, resumed by the engine
// after the per-frame steps of the frame in which their wait ends.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace kestrin {

namespace detail {
// Coroutine frames come from free lists by size, refilled as sequences end: starting a sequence in a
// steady game does not reach the heap.
void* SequenceFrameAlloc(std::size_t n);
void SequenceFrameFree(void* p, std::size_t n) noexcept;
} // namespace detail

// The game clock a sequence's waits read: the engine's time and frame count, handed to each sequence by the
// runner that starts it (and by a sequence to the ones it awaits).
struct SequenceClock {
    const double* time = nullptr;
    const std::uint64_t* frame = nullptr;
};

class Sequence {
  public:
    struct promise_type {
        static void* operator new(std::size_t n) { return detail::SequenceFrameAlloc(n); }
        static void operator delete(void* p, std::size_t n) noexcept { detail::SequenceFrameFree(p, n); }

        double waitUntil = 0;         // game time at which a seconds-wait ends
        std::uint64_t readyFrame = 0; // frame from which a frame-wait ends
        std::uint64_t lastPassFrame = ~0ull;
        std::coroutine_handle<promise_type> child; // a nested sequence being awaited
        const SequenceClock* clock = nullptr;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        ~promise_type() {
            if (child) child.destroy();
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // Awaiting a sequence inside a sequence runs it to its end before going on.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() noexcept {}

  private:
    Handle h_;
};

// Waits s seconds of game time, read when the wait starts.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the next frame's sequence pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace kestrin
