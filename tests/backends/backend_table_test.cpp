// The backend table: each run mode takes its own rows, and a mode whose window or renderer cannot be made
// falls back (windowed to offscreen, offscreen to headless) unless the run asked for it or needs pictures.
#include "backends/backend_table.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// Compares the default table with a copy written out here, so a changed row must be changed in
// both places. It also looks up the names a mode gives, since a mode refers to its backends only
// by name and a misspelt one would otherwise show up only when a run starts.
TEST(BackendTable, EachRunModeTakesItsRows) {
    const BackendTable& t = DefaultBackendTable();
    struct Row {
        BackendMode mode;
        const char *window, *renderer, *audio, *audioForMixFile, *overlay;
        std::optional<BackendMode> fallback;
    };
    const Row rows[] = {
        {BackendMode::Windowed, "sdl", "gl", "openal-device", "openal-device", "imgui",
         BackendMode::Offscreen},
        {BackendMode::Offscreen, "null", "gl", "openal-loopback", "openal-loopback", "imgui",
         BackendMode::Headless},
        {BackendMode::Headless, "", "", "", "openal-loopback", "", std::nullopt},
    };
    for (const Row& r : rows) {
        // Mode() gives a pointer, so a mode without a row has to end the test here, before the
        // fields are read through it.
        const ModeRow* m = t.Mode(r.mode);
        ASSERT_TRUE(m) << BackendModeName(r.mode);
        EXPECT_EQ(m->window, r.window);
        EXPECT_EQ(m->renderer, r.renderer);
        EXPECT_EQ(m->audio, r.audio);
        EXPECT_EQ(m->audioForMixFile, r.audioForMixFile);
        EXPECT_EQ(m->overlay, r.overlay);
        EXPECT_EQ(m->fallback, r.fallback) << BackendModeName(r.mode);
        // Every row a mode names is in the table.
        for (const std::string& n : {m->audio, m->audioForMixFile})
            EXPECT_TRUE(n.empty() || t.Audio(n)) << n;
        // A mode may leave a name empty, and then no lookup is asked for; a name that is given
        // must be found.
        EXPECT_TRUE(m->window.empty() || t.Window(m->window)) << m->window;
        EXPECT_TRUE(m->renderer.empty() || t.Renderer(m->renderer)) << m->renderer;
        EXPECT_TRUE(m->overlay.empty() || t.Overlay(m->overlay)) << m->overlay;
    }
    // The inspector offscreen only when asked for; in every window.
    EXPECT_TRUE(t.Mode(BackendMode::Offscreen)->overlayOnlyWhenAsked);
    EXPECT_FALSE(t.Mode(BackendMode::Windowed)->overlayOnlyWhenAsked);
}

// Installs the two modes that need no display into real worlds and reads the results back from the
// engine. The request is shared by both halves, so the 320x200 size holds throughout while the
// mode is set anew for each.
TEST(BackendTable, OffscreenAndHeadlessInstallWhatTheirRowsName) {
    const BackendTable& t = DefaultBackendTable();
    BackendRequest r;
    r.window.width = 320;
    r.window.height = 200;
    {
        World w;
        // Taken before the install, so that comparing addresses afterwards shows whether the
        // window was replaced or left alone.
        WindowBackend* own = &w.engine().window();
        r.mode = BackendMode::Headless;
        BackendSetUp s = InstallRunBackends(t, r, w.engine());
        EXPECT_EQ(s.mode, BackendMode::Headless);
        EXPECT_TRUE(s.error.empty() && s.notes.empty()) << s.error;
        EXPECT_EQ(&w.engine().window(), own); // the engine's own null window stays
        EXPECT_EQ(w.engine().render().graphicsDeviceName, "Null");
        // The requested size has to reach the render state even though headless makes no window
        // that could report it.
        EXPECT_EQ(w.engine().render().screenWidth, 320);
        EXPECT_EQ(w.engine().render().screenHeight, 200);
        EXPECT_EQ(w.engine().render().overlay(), nullptr);
    }
    // A fresh world for each pass keeps an overlay installed by one from being counted in the
    // other.
    for (bool inspector : {false, true}) {
        World w;
        r.mode = BackendMode::Offscreen;
        r.inspector = inspector;
        BackendSetUp s = InstallRunBackends(t, r, w.engine());
        // Offscreen is asked for by name, so there is no fall-back: on a machine that cannot
        // render offscreen the test stops here with the reason instead of passing as headless.
        ASSERT_TRUE(s.error.empty()) << s.error;
        EXPECT_EQ(s.mode, BackendMode::Offscreen);
        EXPECT_NE(w.engine().render().graphicsDeviceName, "Null");
        // The cast proves which kind of window was installed and gives access to its size, which
        // must be the requested one.
        auto* window = dynamic_cast<NullWindowBackend*>(&w.engine().window());
        ASSERT_TRUE(window);
        EXPECT_EQ(window->width(), 320);
        EXPECT_EQ(window->height(), 200);
        // The overlay exists exactly when the inspector was requested, which is what
        // overlayOnlyWhenAsked in the offscreen row promises.
        EXPECT_EQ(w.engine().render().overlay() != nullptr, inspector);
    }
}

// Three runs of InstallRunAudio: headless without a mix file leaves the backend alone, headless
// with one swaps in a backend that writes it, and a file that cannot be opened makes the install
// fail with a message.
TEST(BackendTable, SoundIsTheModesRowAndAMixFileTakesTheLoopback) {
    const BackendTable& t = DefaultBackendTable();
    const std::string wav = TempPath("backend_table_mix.wav");
    // A file left by an earlier run would satisfy the header check below even if nothing were
    // written now.
    std::filesystem::remove(wav);
    {
        World w;
        AudioBackend* before = &w.engine().audio().backend();
        std::string err;
        ASSERT_TRUE(InstallRunAudio(t, BackendMode::Headless, {}, w.engine(), nullptr, &err)) << err;
        EXPECT_EQ(&w.engine().audio().backend(), before); // headless: no mixer at all
    }
    {
        World w;
        AudioBackend* before = &w.engine().audio().backend();
        AudioSettings s;
        s.mixFile = wav;
        // Filled in by the install when there is a sound file to finish; the test has to call it
        // itself.
        std::function<void()> close;
        std::string err;
        ASSERT_TRUE(InstallRunAudio(t, BackendMode::Headless, s, w.engine(), &close, &err)) << err;
        EXPECT_NE(&w.engine().audio().backend(), before);
        ASSERT_TRUE(close);
        w.Step(3);
        // Called while the world still lives and before the file is opened for reading, so the
        // check sees a finished file.
        close();
        std::ifstream in(wav, std::ios::binary);
        // Starts as four zero bytes, so a missing file cannot compare equal to the tag that opens
        // a WAV file.
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head, "RIFF");
    }
    {
        World w;
        AudioSettings s;
        // The folder does not exist, so the file cannot be created there.
        s.mixFile = TempPath("no_such_folder/mix.wav");
        std::string err;
        EXPECT_FALSE(InstallRunAudio(t, BackendMode::Offscreen, s, w.engine(), nullptr, &err));
        EXPECT_NE(err.find("cannot write the sound file"), std::string::npos) << err;
    }
    std::filesystem::remove(wav);
}

// A window with a surface of its own, for the renderer row to receive.
class FakeWindow final : public WindowBackend, public GraphicsContextMaker {
  public:
    void Poll(DeviceState&, WindowEvents&) override {}
    void SetCursorLock(bool) override {}
    void Present() override {}
    int width() const override { return 2560; } // a HiDPI drawable: more pixels than asked for
    int height() const override { return 1440; }
    GraphicsContextMaker* contextMaker() override { return this; }
    std::unique_ptr<GraphicsContext> MakeContext(const GraphicsContextRequest&, std::string*) override {
        return nullptr;
    }
};

TEST(BackendTable, AModeWhoseBackendsCannotBeMadeFallsBack) {
    struct Case {
        bool display, windowWorks, rendererWorks;
        // With nullopt the run picks its own mode and may fall back; a named mode is kept, and
        // failing to make it is an error.
        std::optional<BackendMode> asked;
        bool needsPictures;
        BackendMode mode;
        std::vector<std::string> notes;
        std::string error;
        const char* what;
    };
    const std::string noWindow = "no window (no display server); running offscreen";
    const std::string noGl = "cannot render offscreen (no EGL); running headless";
    const Case cases[] = {
        {true, true, true, std::nullopt, false, BackendMode::Windowed, {}, "", "a display: a window"},
        {false,
         true,
         true,
         std::nullopt,
         false,
         BackendMode::Offscreen,
         {},
         "",
         "no display: offscreen, quietly"},
        {true,
         false,
         true,
         std::nullopt,
         false,
         BackendMode::Offscreen,
         {noWindow},
         "",
         "a window that cannot be made: offscreen, said so"},
        {true,
         false,
         false,
         std::nullopt,
         false,
         BackendMode::Headless,
         {noWindow, noGl},
         "",
         "neither window nor offscreen GL: headless"},
        {false,
         true,
         false,
         std::nullopt,
         true,
         BackendMode::Offscreen,
         {},
         "cannot render offscreen: no EGL",
         "pictures asked for: no fall-back to headless"},
        {true,
         true,
         false,
         BackendMode::Offscreen,
         false,
         BackendMode::Offscreen,
         {},
         "cannot render offscreen: no EGL",
         "offscreen asked for: no fall-back"},
        {true,
         true,
         false,
         BackendMode::Headless,
         false,
         BackendMode::Headless,
         {},
         "",
         "headless asked for needs no renderer"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so the rows replaced below never reach the shared default
        // table.
        BackendTable t = DefaultBackendTable(); // its modes, with stand-ins for the window and the renderer
        const bool display = c.display, windowWorks = c.windowWorks, rendererWorks = c.rendererWorks;
        // The right-hand list is built, with its copy of the old last row, before the assignment
        // replaces the vector.
        t.windows = {
            {"sdl", [display] { return display; },
             [windowWorks](const WindowSettings&, std::string* error) -> std::unique_ptr<WindowBackend> {
                 if (windowWorks) return std::make_unique<FakeWindow>();
                 *error = "no display server";
                 return nullptr;
             }},
            t.windows.back()}; // the null window
        // The list above takes the last default window for the null one; a reordered table has to
        // stop the test here.
        ASSERT_EQ(t.windows.back().name, "null");
        std::string drawn = "nowhere";
        t.renderers = {{"gl", nullptr,
                        [rendererWorks, &drawn](GraphicsContextMaker* surface,
                                                std::string* error) -> std::unique_ptr<RenderBackend> {
                            if (!rendererWorks) {
                                *error = "no EGL";
                                return nullptr;
                            }
                            drawn = surface ? "on the window" : "offscreen";
                            // A null renderer under the gl name lets the cases run without a
                            // graphics device.
                            return std::make_unique<NullRenderBackend>();
                        }}};
        World w;
        BackendRequest r;
        r.mode = c.asked;
        r.needsPictures = c.needsPictures;
        r.window.width = 640;
        r.window.height = 360;
        BackendSetUp s = InstallRunBackends(t, r, w.engine());
        EXPECT_EQ(s.notes, c.notes) << c.what;
        EXPECT_EQ(s.error, c.error) << c.what;
        // After an error only the notes and the message are compared; the mode and the engine's
        // state are not looked at.
        if (!c.error.empty()) continue;
        EXPECT_EQ(s.mode, c.mode) << c.what;
        RenderState& render = w.engine().render();
        // The renderer draws on the window's surface in a window, on none offscreen.
        const char* where = c.mode == BackendMode::Windowed    ? "on the window"
                            : c.mode == BackendMode::Offscreen ? "offscreen"
                                                               : "nowhere";
        EXPECT_EQ(drawn, where) << c.what;
        // A window's own drawable size wins over the request: 640x360 was asked for, but
        // FakeWindow reports 2560x1440. The other modes keep the requested size.
        EXPECT_EQ(render.screenWidth, c.mode == BackendMode::Windowed ? 2560 : 640) << c.what;
        EXPECT_EQ(render.screenHeight, c.mode == BackendMode::Windowed ? 1440 : 360) << c.what;
        EXPECT_EQ(dynamic_cast<FakeWindow*>(&w.engine().window()) != nullptr, c.mode == BackendMode::Windowed)
            << c.what;
    }
}

} // namespace
