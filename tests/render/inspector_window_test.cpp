// The inspector on a window: a press on one of its panes is the inspector's and never reaches the game; a
// press on the picture beside them is the game's as before. Runs on SDL's offscreen video driver where no
// display is.
#include "backends/imgui/imgui_inspector.h"
#include "backends/sdl/sdl_window.h"
#include "platform/content_file.h"
#include "platform/input.h"
#include "render_fixture.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace kestrin::testing {
namespace {

void Push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x, e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(InspectorWindow, APressOnItsPanesIsKeptFromTheGame) {
    if (!SdlWindowBackend::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(__SANITIZE_ADDRESS__)
    // Under ctest the leak checker's own thread faults at exit after a window of SDL's offscreen driver has
    // been made (the test itself passes); the default build runs it, and the inspector's memory is checked
    // here by the offscreen picture test, which makes no window.
    GTEST_SKIP() << "a window of SDL's offscreen driver upsets the leak checker at exit";
#endif
    RegisterGameComponents();
    World w;
    SdlWindowOptions wo;
    wo.width = 640;
    wo.height = 360;
    wo.vsync = false;
    std::string err;
    auto win = SdlWindowBackend::MakeWindow(wo, &err);
    std::unique_ptr<GlContext> ctx = win ? MakeWindowGlContext(*win->contextMaker(), &err) : nullptr;
    if (!ctx) GTEST_SKIP() << "no window can be made here: " << err;
    auto r = MakeGlRenderer(std::move(ctx), &err);
    ASSERT_TRUE(r) << err;
    w.engine().render().SetBackend(std::move(r));
    w.engine().render().screenWidth = win->width();
    w.engine().render().screenHeight = win->height();
    ImGuiInspectorOptions io;
    io.engine = &w.engine();
    io.open = true;
    io.fontBytes = ReadContentFile(ContentDir(), "fonts/latin.ttf").value_or("");
    w.engine().render().SetOverlay(MakeImGuiInspector(win.get(), io));
    w.engine().SetWindow(std::move(win));
    ASSERT_TRUE(w.LoadText(ReadFixture("box_in_view.json"), &err)) << err;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    InputSystem& in = w.engine().input();

    struct Case {
        int x, y;
        bool gameSees;
        const char* where;
    };
    const Case cases[] = {
        {270, 330, true, "the picture between the panes"},
        {100, 150, false, "the scene pane"},
        {420, 75, false, "the fields pane (its object line)"},
        {270, 330, true, "the picture again"},
    };
    w.Step(3); // the panes take their places
    for (const Case& c : cases) {
        Push(SDL_MOUSEMOTION, c.x, c.y);
        w.Step(2); // ImGui learns the pointer is over one of its windows
        Push(SDL_MOUSEBUTTONDOWN, c.x, c.y);
        w.Step();
        EXPECT_EQ(in.GetKey("mouse 0"), c.gameSees) << c.where;
        EXPECT_EQ(in.touchCount(), c.gameSees ? 1 : 0) << c.where;
        Push(SDL_MOUSEBUTTONUP, c.x, c.y);
        w.Step(2);
        EXPECT_FALSE(in.GetKey("mouse 0")) << c.where << ": a release always reaches the game";
    }
    EXPECT_TRUE(w.engine().render().overlay()->wantsPointer());
    w.engine().render().SetOverlay(nullptr);
    w.engine().SetWindow(nullptr);
}

} // namespace
} // namespace kestrin::testing
