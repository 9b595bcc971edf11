#pragma once
// UI controls (plain state now): dropdown, slider, button, toggle, text label, image, text input field, with
// selection and notifications bound in level data to component operations; the on-screen joystick and the
// touch-look field; and the interface system that lays them out, routes pointers and navigation to them and
// lists them for the renderer.
#include "platform/object.h"
#include "platform/render_backend.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

// Counts the live canvases and rects (on any thread: scenes are built in the background), so that the layout
// skips a scene that has no interface instead of walking all of its objects twice a frame.
class UiPartCount {
  public:
    UiPartCount();
    ~UiPartCount();
    UiPartCount(const UiPartCount&) = delete;
    UiPartCount& operator=(const UiPartCount&) = delete;
    static int live();
};

// How a canvas scales its reference resolution to the screen: by width, height or a blend of the two
// (matchWidthOrHeight), or by whichever is smaller (Expand: the whole reference area always fits, and a
// narrower or taller screen only adds room) or larger (Shrink: the reference area always covers the screen).
enum class CanvasScaleMode { MatchWidthOrHeight, Expand, Shrink };
KESTRIN_ENUM(CanvasScaleMode, MatchWidthOrHeight, Expand, Shrink)

// The root of a screen layout: its rect is the screen's safe area, measured in units of a reference
// resolution scaled to the screen (match 0 follows the width, 1 the height, between blends them).
class Canvas final : public Component {
    KESTRIN_COMPONENT(Canvas)
  public:
    Vector2 referenceResolution{1280, 720};
    CanvasScaleMode screenMatchMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 1;
    bool useSafeArea = true;
    // A root canvas with a higher order is drawn over and hit before those with a lower one; equal orders
    // keep the objects' order.
    int sortingOrder = 0;
    // Pixels per canvas unit on the current screen (set by the layout).
    float scaleFactor() const { return scale_; }
    void SetScaleFactor(float s) { scale_ = s; }

  private:
    float scale_ = 1;
    UiPartCount counted_;
};

// A control's rect inside its parent's: anchors are fractions of the parent rect (0, 0 is its top left),
// the pivot a fraction of the own rect; the anchored position moves the pivot from the anchor point and the
// size delta is added to the anchors' span, both in canvas units (y grows downwards).
class RectTransform final : public Component {
    KESTRIN_COMPONENT(RectTransform)
  public:
    Vector2 anchorMin{0.5f};
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};
    Vector2 anchoredPosition{0};
    Vector2 sizeDelta{100, 100};
    // [x, y, width, height] in pixels from the top left of the screen, as of the last layout.
    Vector4 screenRect() const { return rect_; }
    bool Contains(Vector2 p) const {
        return p.x >= rect_.x && p.y >= rect_.y && p.x < rect_.x + rect_.z && p.y < rect_.y + rect_.w;
    }
    void SetScreenRect(Vector4 r) { rect_ = r; }

  private:
    Vector4 rect_{0};
    UiPartCount counted_;
};

enum class TextAlign { Left, Center, Right };
KESTRIN_ENUM(TextAlign, Left, Center, Right)

class Text : public Component {
    KESTRIN_COMPONENT(Text)
  public:
    std::string text;
    Color color{1, 1, 1, 1};
    int fontSize = 14;
    TextAlign alignment = TextAlign::Center;
};

class Image final : public Component {
    KESTRIN_COMPONENT(Image)
  public:
    Color color{1, 1, 1, 1};
    float fillAmount = 1;
    std::string sprite;
    // Whether a finger on it stops there (a backdrop over the menu) or reaches what lies below.
    bool raycastTarget = true;
    bool round = false; // drawn as a disc filling its rect
};

// Anything that can be selected; selection sends OnSelect / OnDeselect to the components of its object.
class Selectable : public Component {
    KESTRIN_COMPONENT(Selectable)
  public:
    bool interactable = true;
    // Tints of its image (or of its own background when it has none) by state.
    Color normalColor{0.16f, 0.17f, 0.19f, 0.85f};
    Color highlightedColor{0.26f, 0.27f, 0.3f, 0.9f};
    Color pressedColor{0.55f, 0.12f, 0.1f, 1};
    Color selectedColor{0.85f, 0.86f, 0.88f, 0.95f};
    Color disabledColor{0.12f, 0.12f, 0.12f, 0.5f};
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
    std::string placeholder; // shown dimmed while the text is empty
    int fontSize = 20;
    std::vector<Binding> onValueChanged;
    std::vector<Binding> onEndEdit;
    void SetText(const std::string& t);
    void Submit();
};

// On-screen joystick: a direction with each component in [-1, 1].
class Joystick final : public Component {
    KESTRIN_COMPONENT(Joystick)
  public:
    Vector2 Direction{0};
    float Horizontal() const { return Direction.x; }
    float Vertical() const { return Direction.y; }
};

// Touch-look field: the drag of the current frame in pixels.
class TouchField final : public Component {
    KESTRIN_COMPONENT(TouchField)
  public:
    Vector2 TouchDist{0};
    bool Pressed = false;
};

// A menu panel (a pause or settings panel, a screen with buttons): while one is shown the cursor is free to
// point at its controls, and showing it selects its first control so that Enter or a pad's A works at once.
class MenuPanel final : public Component {
    KESTRIN_COMPONENT(MenuPanel)
  public:
    Ref<GameObject> firstSelected;
    void OnEnable() override;
    // Set when shown; the interface selects `firstSelected` at its next input step, once the whole panel
    // is active.
    bool selectPending = false;
    // For controls that switch panels: one panel's button shows another and hides its own.
    void Show() { gameObject().SetActive(true); }
    void Hide() { gameObject().SetActive(false); }
};

class Engine;
class InputSystem;
class RenderState;
class UiFocus;
class UiLayout;
class UiPointers;
class UiNavigation;
class UiDrawing;

// The interface system. Its parts have one job each: layout (ui_layout.h), what is selected, open or edited
// (ui_focus.h), pointer routing (ui_pointers.h), navigation by keys and pad (ui_navigation.h) and drawing
// (ui_draw.h). It is handed the engine (objects, warnings, time) when made, and the input or render state by
// each call that reads them, so that whoever runs the frame decides where they come from.
class UISystem {
  public:
    explicit UISystem(Engine& engine);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;
    GameObject* selected() const;
    void Select(GameObject* g);
    void BeginFrame();
    // After input: lays out every rect for the screen, then routes touches, keys and gamepad buttons.
    void FrameInput(const InputSystem& input, const RenderState& render);
    // The steps of FrameInput after the layout, for a caller that runs them itself.
    void RoutePointers(const InputSystem& input);
    void Navigate(const InputSystem& input);
    void Type(const InputSystem& input);
    // Lays out again (panels may have changed) for the render state's screen and lists the active controls as
    // quads in hierarchy order; sprites come from its backend.
    void BuildDrawList(RenderState& render, std::vector<UiQuad>& quads, UiAtlas& atlas);
    // Computes every rect for a screen of this size.
    void Layout(int width, int height);
    // A few lines for whoever is at the screen (a reload's error, the free camera's keys), drawn over the
    // interface in a band along the top until `seconds` of real time have passed; a new notice replaces the
    // old one.
    void ShowNotice(const std::string& text, float seconds, bool error = false);
    // The notice as drawn now: empty once it has run out.
    const std::string& notice() const;
    // Lines of figures drawn small at the middle of the top, over everything else, while not empty.
    std::string statsText;
    // [x, y, width, height] in pixels from the top left; false for an object without a rect.
    static bool ScreenRect(const GameObject& g, Vector4& rect);
    // The display's safe area in pixels [x, y, width, height]; a width of 0 means the whole screen.
    Vector4 safeArea{0, 0, 0, 0};
    // TrueType fonts tried in order for each character (Latin and Cyrillic first, then CJK), under the
    // content folder as a phone has nothing else (scripts/make_fonts.sh makes them); an absolute path is
    // read as it is.
    std::vector<std::string> fontPaths = DefaultFontPaths();
    static std::vector<std::string> DefaultFontPaths() { return {"fonts/latin.ttf", "fonts/cjk.ttf"}; }
    // Whether some menu panel is shown (active and enabled): the cursor lock waits meanwhile.
    bool MenuShown();
    void AddMenuPanel(MenuPanel& p);
    void SelectInShownPanels();
    Dropdown* openDropdown() const;
    InputField* focusedField() const;
    // Scripted actions by kind: "click", "select", "deselect", "dropdown", "slider", "toggle", "text",
    // "submit", "joystick", "touchField".
    void ScriptedAction(GameObject& g, const std::string& kind, const std::string& text, float value,
                        Vector2 vec);
    // Fingers on the screen (pixels, origin top left). For touch-look fields without a rect, a finger that
    // went down on the right half of the screen drags every enabled touch-look field (the left half is
    // the on-screen joystick's).
    void ApplyTouches(const InputSystem& input, int screenWidth);

  private:
    Engine& engine_;
    std::unique_ptr<UiFocus> focus_;
    std::unique_ptr<UiLayout> layout_;
    std::unique_ptr<UiPointers> pointers_;
    std::unique_ptr<UiNavigation> navigation_;
    std::unique_ptr<UiDrawing> drawing_;
};

} // namespace kestrin
