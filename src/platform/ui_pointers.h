#pragma once
// Pointer routing: each finger (the mouse is one) goes to the control it went down on, which it presses,
// drags and releases; fingers on the right half of the screen drag the touch-look fields that have no rect.
#include "platform/ui.h"

#include <vector>

namespace kestrin {

class UiFocus;
class UiLayout;

class UiPointers {
  public:
    struct Pointer {
        int fingerId = 0;
        Ref<GameObject> target;
        Vector2 start{0}, last{0};
        bool onList = false; // pressed inside the open dropdown's list
        bool scrolled = false;
    };
    UiPointers(const Engine& engine, const UiLayout& layout, UiFocus& focus);
    // Scripted drags and stick directions, and a look field's drag after its finger left, end here.
    void BeginFrame();
    // This frame's touches to the controls under them, as of the last layout.
    void Route(const InputSystem& input);
    // Touch-look fields without a rect follow the fingers that went down on the right half of the screen.
    void ApplyTouches(const InputSystem& input, int screenWidth);
    // A look field's drag or a stick's direction set for this frame only (scripted input).
    void HoldForFrame(TouchField& t) { dragged_.push_back(Ref<TouchField>(&t)); }
    void SteerForFrame(Joystick& j) { steered_.push_back(Ref<Joystick>(&j)); }
    // The fingers down now, for drawing what they press.
    const std::vector<Pointer>& pointers() const { return pointers_; }

  private:
    void Press(Pointer& p);
    void Drag(Pointer& p, Vector2 pos, Vector2 delta);
    void Release(Pointer& p, Vector2 pos);
    void LetGo(GameObject& g);
    void SetSliderFromPoint(Slider& s, Vector2 p);
    void SetJoystickFromPoint(Joystick& j, Vector2 p);

    const Engine& engine_;
    const UiLayout& layout_;
    UiFocus& focus_;
    std::vector<Pointer> pointers_;
    std::vector<int> seen_; // scratch, kept so that a steady frame allocates nothing
    std::vector<int> lookFingers_;
    std::vector<Ref<TouchField>> dragged_;
    std::vector<Ref<Joystick>> steered_;
};

} // namespace kestrin
