// The awaiters of timed sequences: waits are read from the current engine's clock when they start.
#include "platform/sequence.h"

#include "platform/engine.h"

namespace kestrin {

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
