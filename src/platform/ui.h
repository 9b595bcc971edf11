#pragma once
// UI controls (plain state now): dropdown, slider, button, toggle, text label, image, text input field, with
// selection and notifications bound in level data to component operations; the on-screen joystick and the
// touch-look field.
#include "platform/engine.h"

#include <string>
#include <vector>

namespace kestrin {

class Text : public Component {
    KESTRIN_COMPONENT(Text)
  public:
    std::string text;
    Color color{1, 1, 1, 1};
    int fontSize = 14;
};

class Image : public Component {
    KESTRIN_COMPONENT(Image)
  public:
    Color color{1, 1, 1, 1};
    float fillAmount = 1;
    std::string sprite;
};

// Anything that can be selected; selection sends OnSelect / OnDeselect to the components of its object.
class Selectable : public Component {
    KESTRIN_COMPONENT(Selectable)
  public:
    bool interactable = true;
    void Select();
};

class Button : public Selectable {
    KESTRIN_COMPONENT(Button)
  public:
    std::vector<Binding> onClick;
    void Click();
};

class Toggle : public Selectable {
    KESTRIN_COMPONENT(Toggle)
  public:
    bool isOn = false;
    std::vector<Binding> onValueChanged;
    void SetIsOn(bool on);
};

class Dropdown : public Selectable {
    KESTRIN_COMPONENT(Dropdown)
  public:
    std::vector<std::string> options;
    int value = 0;
    Ref<Text> captionText;
    std::vector<Binding> onValueChanged;
    // Sets the value and notifies when it changes.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();
};

class Slider : public Selectable {
    KESTRIN_COMPONENT(Slider)
  public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    std::vector<Binding> onValueChanged;
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
};

class InputField : public Selectable {
    KESTRIN_COMPONENT(InputField)
  public:
    std::string text;
    std::vector<Binding> onValueChanged;
    std::vector<Binding> onEndEdit;
    void SetText(const std::string& t);
    void Submit();
};

// On-screen joystick: a direction with each component in [-1, 1].
class Joystick : public Component {
    KESTRIN_COMPONENT(Joystick)
  public:
    Vector2 Direction{0};
    float Horizontal() const { return Direction.x; }
    float Vertical() const { return Direction.y; }
};

// Touch-look field: the drag of the current frame in pixels.
class TouchField : public Component {
    KESTRIN_COMPONENT(TouchField)
  public:
    Vector2 TouchDist{0};
    bool Pressed = false;
};

class UISystem {
  public:
    GameObject* selected() const { return selected_.get(); }
    void Select(GameObject* g);
    void BeginFrame();
    // Scripted actions by kind: "click", "select", "deselect", "dropdown", "slider", "toggle", "text",
    // "submit", "joystick", "touchField".
    void ScriptedAction(GameObject& g, const std::string& kind, const std::string& text, float value,
                        Vector2 vec);
    // Fingers on the screen (pixels, origin top left). Until the controls have a layout, a finger that
    // went down on the right half of the screen drags every enabled touch-look field (the left half is
    // the on-screen joystick's).
    void ApplyTouches(const InputSystem& input, int screenWidth);

  private:
    Ref<GameObject> selected_;
    // Scripted drags and stick directions last only for the frame they were scripted in.
    std::vector<Ref<TouchField>> dragged_;
    std::vector<Ref<Joystick>> steered_;
    std::vector<int> lookFingers_;
};

} // namespace kestrin
