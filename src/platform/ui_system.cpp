// The interface system (declared in ui.h beside the controls it runs): builds its parts and hands each call
// to the part whose job it is. Also the controls' operations that reach the engine, kept here so that ui.cpp,
// which everything includes through ui.h, includes nothing above it.
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui_draw.h"
#include "platform/ui_focus.h"
#include "platform/ui_layout.h"
#include "platform/ui_navigation.h"
#include "platform/ui_pointers.h"

namespace kestrin {

void MenuPanel::OnEnable() {
    // Raised before registration, so the focus part receives the panel with its request already
    // pending, on every enable and not just the first.
    selectPending = true;
    Engine::Get().ui().AddMenuPanel(*this);
}

void Selectable::Select() { Engine::Get().ui().Select(&gameObject()); }

void Button::Click() {
    // A refused click leaves here before the trace, so a traced "click" means the bindings were
    // about to run.
    if (!interactable || !isActiveAndEnabled()) return;
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("click", {{"object", gameObject().name}});
    CallBindings(onClick);
}

// Focus and layout come first because the other parts keep references to them, and drawing comes
// last because it also takes the pointers. Members are built in the order the class declares them,
// whatever this list says, so the declarations must keep that order too.
UISystem::UISystem(Engine& engine)
    : engine_(engine), focus_(std::make_unique<UiFocus>()), layout_(std::make_unique<UiLayout>(engine)),
      pointers_(std::make_unique<UiPointers>(engine, *layout_, *focus_)),
      navigation_(std::make_unique<UiNavigation>(*layout_, *focus_)),
      drawing_(std::make_unique<UiDrawing>(engine, *layout_, *focus_, *pointers_)) {}

// Defined here because unique_ptr needs each part's complete type to delete it.
UISystem::~UISystem() = default;

GameObject* UISystem::selected() const { return focus_->selected(); }
void UISystem::Select(GameObject* g) { focus_->Select(g); }
Dropdown* UISystem::openDropdown() const { return focus_->open(); }
InputField* UISystem::focusedField() const { return focus_->focused(); }
bool UISystem::MenuShown() { return focus_->MenuShown(); }
void UISystem::AddMenuPanel(MenuPanel& p) { focus_->AddMenuPanel(p); }
void UISystem::SelectInShownPanels() { focus_->SelectInShownPanels(); }

void UISystem::BeginFrame() { pointers_->BeginFrame(); }

void UISystem::Layout(int width, int height) {
    layout_->Run(width, height, safeArea);
    focus_->DropHidden();
}

// The order matters: pointers and navigation both work from the layout and focus, so those are
// brought up to date first, and typing comes after both have had their chance to move the focus.
void UISystem::FrameInput(const InputSystem& input, const RenderState& render) {
    Layout(render.screenWidth, render.screenHeight);
    SelectInShownPanels();
    RoutePointers(input);
    Navigate(input);
    Type(input);
}

void UISystem::RoutePointers(const InputSystem& input) { pointers_->Route(input); }
void UISystem::Navigate(const InputSystem& input) { navigation_->Navigate(input); }
void UISystem::Type(const InputSystem& input) { navigation_->Type(input); }

void UISystem::ApplyTouches(const InputSystem& input, int screenWidth) {
    pointers_->ApplyTouches(input, screenWidth);
}

void UISystem::BuildDrawList(RenderState& render, std::vector<UiQuad>& quads, UiAtlas& atlas) {
    drawing_->SetFonts(fontPaths);
    // Laid out again, not reused from FrameInput, so that changes made to the interface since then
    // reach the picture.
    Layout(render.screenWidth, render.screenHeight);
    drawing_->Build(render, render.screenWidth, render.screenHeight, statsText, quads, atlas);
}

void UISystem::ShowNotice(const std::string& text, float seconds, bool error) {
    drawing_->ShowNotice(text, seconds, error);
}

const std::string& UISystem::notice() const { return drawing_->notice(); }

// Runs one scripted step on an object. A known kind whose control is missing from the object does
// nothing, silently; only an unknown kind logs a warning.
void UISystem::ScriptedAction(GameObject& g, const std::string& kind, const std::string& text, float value,
                              Vector2 vec) {
    if (kind == "click") {
        if (auto* b = g.GetComponent<Button>()) b->Click();
    } else if (kind == "select") {
        Select(&g);
    } else if (kind == "deselect") {
        // Another object's selection is left alone.
        if (selected() == &g) Select(nullptr);
    } else if (kind == "dropdown") {
        // The cast drops the fraction: 2.9 picks option 2.
        if (auto* d = g.GetComponent<Dropdown>()) d->SetValue(static_cast<int>(value));
    } else if (kind == "slider") {
        if (auto* s = g.GetComponent<Slider>()) s->SetValue(value);
    } else if (kind == "toggle") {
        if (auto* t = g.GetComponent<Toggle>()) t->SetIsOn(value != 0);
    } else if (kind == "text") {
        if (auto* f = g.GetComponent<InputField>()) f->SetText(text);
    } else if (kind == "submit") {
        if (auto* f = g.GetComponent<InputField>()) {
            // Empty text submits what the field already holds, so clearing it first takes a "text"
            // step.
            if (!text.empty()) f->SetText(text);
            f->Submit();
        }
    } else if (kind == "joystick") {
        if (auto* j = g.GetComponent<Joystick>()) {
            // Each axis is clamped on its own: (3, -0.5) becomes (1, -0.5), and a full diagonal
            // (1, 1) stays longer than 1.
            j->Direction = glm::clamp(vec, Vector2(-1), Vector2(1));
            pointers_->SteerForFrame(*j);
        }
    } else if (kind == "touchField") {
        if (auto* t = g.GetComponent<TouchField>()) {
            // Unlike the joystick's direction, the drag is a distance and goes in unclamped.
            t->TouchDist = vec;
            t->Pressed = true;
            pointers_->HoldForFrame(*t);
        }
    } else {
        engine_.LogWarning("scripted input: unknown UI action \"" + kind + "\"");
    }
}

} // namespace kestrin
