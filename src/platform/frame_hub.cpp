// The frame hub and the engine's way to it: the facilities are built, handed what they use and stepped here,
// the one file that includes the engine's header and every facility's.
#include "platform/frame_hub.h"

#include "platform/engine.h"

#include <algorithm>
#include <chrono>

namespace kestrin {

FrameHub::FrameHub(Engine& engine)
    : engine_(engine), input_(engine), prefs_(engine), audio_(engine), physics_(engine), navigation_(engine),
      render_(engine), ui_(engine), scenes_(engine), app_(engine),
      window_(std::make_unique<NullWindowBackend>()), appLife_(engine, prefs_, audio_),
      debugLines_(engine, navigation_) {
    AddSystem(&physics_);
    AddSystem(&animation_);
    AddSystem(&navigation_);
    AddSystem(&audio_);
    // The script's UI actions and the interface's drawing cross here, so that input and rendering need not
    // know the interface.
    input_.SetActionTarget([this](GameObject& g, const ScriptedInput::Action& a) {
        ui_.ScriptedAction(g, a.kind, a.text, a.value, a.vec);
    });
    render_.SetInterfaceDraw(
        [this](const std::string& statsText, int, int, std::vector<UiQuad>& quads, UiAtlas& atlas) {
            ui_.statsText = statsText;
            ui_.BuildDrawList(render_, quads, atlas);
        });
    render_.SetDebugLineSource([this](std::vector<LineItem>& lines) { debugLines_.Add(lines); });
}

void FrameHub::SetWindow(std::unique_ptr<WindowBackend> window) {
    window_ = window ? std::move(window) : std::make_unique<NullWindowBackend>();
    input_.SetLiveControllers(dynamic_cast<NullWindowBackend*>(window_.get()) == nullptr);
}

void FrameHub::RemoveSystem(EngineSystem* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

void FrameHub::NotifySceneLoaded() {
    for (auto* s : systems_)
        s->SceneLoaded();
}

void FrameHub::Step(float realElapsed) {
    using Clock = std::chrono::steady_clock;
    const auto stepStart = Clock::now();
    realElapsed = engine_.BeginFrameClock(realElapsed, appLife_.away());
    const std::uint64_t frame = engine_.frameCount();

    ui_.BeginFrame();
    // The look's lock waits while a menu panel is shown or the inspector has the pointer, and comes back
    // when they are gone; set before the poll so that this frame's clicks land where the cursor is.
    FrameOverlay* overlay = render_.overlay();
    window_->SetCursorLock(input_.cursorLocked && !ui_.MenuShown() && !(overlay && overlay->wantsPointer()));
    windowEvents_ = WindowEvents{};
    input_.live().Clear();
    window_->Poll(input_.live(), windowEvents_);
    input_.WindowFrame(frame, realElapsed, windowEvents_);
    if (windowEvents_.quit) app_.Quit();
    if (windowEvents_.resized) {
        render_.screenWidth = windowEvents_.width;
        render_.screenHeight = windowEvents_.height;
    }
    if (!appLife_.AfterPoll(windowEvents_)) return; // away: nothing updates or draws
    input_.BeginFrame(frame, engine_.realtime());
    ui_.FrameInput(input_, render_);
    ui_.ApplyTouches(input_, render_.screenWidth);
    // A component created since the last frame starts before physics touches it, so a body it freezes
    // never moves.
    engine_.RunPendingStarts();
    engine_.RunAfterStarts();
    const float dt = engine_.deltaTime();
    for (auto* s : systems_)
        s->FramePhysics(dt);
    engine_.RunPendingStarts(); // those that trigger notifications enabled
    engine_.RunUpdates();
    engine_.RunScheduledSteps();
    engine_.RunSequences();
    for (auto* s : systems_)
        s->FrameAnimation(dt);
    for (auto* s : systems_)
        s->FrameNavigation(dt);
    for (auto* s : systems_)
        s->FrameOutput(dt);
    const auto drawStart = Clock::now();
    render_.DrawFrame();
    const auto presentStart = Clock::now();
    window_->Present();
    const auto presented = Clock::now();
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    render_.lastTimes = {ms(drawStart - stepStart), ms(presentStart - drawStart),
                         ms(presented - presentStart)};
    engine_.RunDestroys();
    EndOfFrame();
}

void FrameHub::EndOfFrame() {
    for (auto* s : systems_)
        s->FrameEnd();
    prefs_.Commit();
    scenes_.EndOfFrame();
}

// ---- The engine's way to the hub ----

void Engine::MakeHub() {
    hub_.reset(new FrameHub(*this));
    if (!config_.contentDir.empty()) hub_->scenes_.LoadProjectSettings();
}

void Engine::EndHub() { hub_->prefs_.Commit(); }

void Engine::HubDeleter::operator()(FrameHub* hub) const { delete hub; }

void Engine::Step(float realElapsed) { hub_->Step(realElapsed); }
void Engine::SetWindow(std::unique_ptr<WindowBackend> window) { hub_->SetWindow(std::move(window)); }
void Engine::AddSystem(EngineSystem* s) { hub_->AddSystem(s); }
void Engine::RemoveSystem(EngineSystem* s) { hub_->RemoveSystem(s); }
void Engine::NotifySceneLoaded() { hub_->NotifySceneLoaded(); }

InputSystem& Engine::input() { return hub_->input_; }
Prefs& Engine::prefs() { return hub_->prefs_; }
AudioSystem& Engine::audio() { return hub_->audio_; }
PhysicsSystem& Engine::physics() { return hub_->physics_; }
NavigationSystem& Engine::navigation() { return hub_->navigation_; }
AnimationSystem& Engine::animation() { return hub_->animation_; }
RenderState& Engine::render() { return hub_->render_; }
UISystem& Engine::ui() { return hub_->ui_; }
SceneManager& Engine::scenes() { return hub_->scenes_; }
Application& Engine::app() { return hub_->app_; }
WindowBackend& Engine::window() { return *hub_->window_; }
const WindowEvents& Engine::windowEvents() const { return hub_->windowEvents_; }
AppLife& Engine::appLife() { return hub_->appLife_; }

} // namespace kestrin
