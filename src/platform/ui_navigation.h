#pragma once
// Navigation: arrow keys, the pad's d-pad and left stick move the selection between controls, submit and
// cancel work the selected one, an open dropdown's list takes them while it is open, and the field being
// edited takes the typed text.
#include "platform/ui.h"

namespace kestrin {

class UiFocus;
class UiLayout;

class UiNavigation {
  public:
    UiNavigation(const UiLayout& layout, UiFocus& focus);
    // Acts on what went down this frame (held directions repeat nothing).
    void Navigate(const InputSystem& input);
    // This frame's text and backspace into the field being edited.
    void Type(const InputSystem& input);

  private:
    struct Held {
        bool up = false, down = false, left = false, right = false, submit = false, cancel = false;
    };

    const UiLayout& layout_;
    UiFocus& focus_;
    Held held_;
};

} // namespace kestrin
