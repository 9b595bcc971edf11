#include "backends/backend_table.h"

#if KESTRIN_WITH_SDL
#include "backends/sdl/sdl_window.h"
#endif
#if KESTRIN_WITH_GL
#include "backends/gl/gl_renderer.h"
#endif
#if KESTRIN_WITH_OPENAL
#include "backends/openal/openal_audio.h"
#endif
#if KESTRIN_WITH_IMGUI
#include "backends/imgui/imgui_inspector.h"
#include "platform/content_file.h"
#endif
#include "platform/render.h"
#include "platform/wav_writer.h"

namespace kestrin {

namespace {

bool Always() { return true; }

std::vector<WindowRow> Windows() {
    std::vector<WindowRow> rows;
#if KESTRIN_WITH_SDL
    rows.push_back({"sdl", &SdlWindowBackend::DisplayAvailable,
                    [](const WindowSettings& s, std::string* error) -> std::unique_ptr<WindowBackend> {
                        SdlWindowOptions o;
                        o.width = s.width;
                        o.height = s.height;
                        o.fullscreen = s.fullscreen;
                        return SdlWindowBackend::MakeWindow(o, error);
                    }});
#endif
    // No window: the picture has the size asked for.
    rows.push_back(
        {"null", &Always, [](const WindowSettings& s, std::string*) -> std::unique_ptr<WindowBackend> {
             return std::make_unique<NullWindowBackend>(s.width, s.height);
         }});
    return rows;
}

std::vector<RendererRow> Renderers() {
    std::vector<RendererRow> rows;
#if KESTRIN_WITH_GL
    rows.push_back({"gl", &Always,
                    [](GraphicsContextMaker* surface, std::string* error) -> std::unique_ptr<RenderBackend> {
                        // On the window's surface, else an EGL context of its own without any.
                        std::unique_ptr<GlContext> ctx =
                            surface ? MakeWindowGlContext(*surface, error) : MakeOffscreenGlContext(error);
                        if (!ctx) return nullptr;
                        return MakeGlRenderer(std::move(ctx), error);
                    }});
#endif
    return rows;
}

#if KESTRIN_WITH_OPENAL
AudioOutput OpenAl(OpenALConfig::Output output, const AudioSettings& s, std::string* error) {
    OpenALConfig c;
    c.output = output;
    c.log = s.log;
    AudioOutput out;
    if (output == OpenALConfig::Output::Loopback && !s.mixFile.empty()) {
        auto wav = std::make_shared<WavWriter>(s.mixFile, c.sampleRate);
        if (!wav->ok()) {
            if (error) *error = "cannot write the sound file " + wav->error();
            return out;
        }
        c.sink = [wav](const float* samples, std::size_t frames) { wav->Write(samples, frames); };
        out.closeMix = [wav] { wav->Close(); };
    }
    out.backend = MakeOpenALAudio(std::move(c));
    return out;
}
#endif

std::vector<AudioRow> AudioRows() {
    std::vector<AudioRow> rows;
#if KESTRIN_WITH_OPENAL
    // The sound device of a window; without one it plays nothing and says so once.
    rows.push_back({"openal-device", &Always, [](const AudioSettings& s, std::string* error) {
                        return OpenAl(OpenALConfig::Output::Device, s, error);
                    }});
    // One frame of samples rendered per frame, so a run sounds the same every time.
    rows.push_back({"openal-loopback", &Always, [](const AudioSettings& s, std::string* error) {
                        return OpenAl(OpenALConfig::Output::Loopback, s, error);
                    }});
#endif
    return rows;
}

std::vector<OverlayRow> Overlays() {
    std::vector<OverlayRow> rows;
#if KESTRIN_WITH_IMGUI
    rows.push_back({"imgui", &Always, [](WindowBackend* window, const OverlaySettings& s) {
                        ImGuiInspectorOptions io;
                        io.open = s.open;
                        io.select = s.select;
                        io.engine = s.engine;
                        // The engine layer reads the font: the inspector opens no file.
                        io.fontBytes = ReadContentFile(s.contentDir, "fonts/latin.ttf").value_or("");
                        // The null window offscreen: the inspector draws without input.
                        return MakeImGuiInspector(dynamic_cast<SdlWindowBackend*>(window), io);
                    }});
#endif
    return rows;
}

BackendTable Make() {
    BackendTable t;
    t.windows = Windows();
    t.renderers = Renderers();
    t.audio = AudioRows();
    t.overlays = Overlays();
    // Where there is a display a window, else offscreen, else headless: a window that cannot be made runs
    // offscreen, and a run that cannot render offscreen runs headless (unless it asked for pictures).
    ModeRow windowed{BackendMode::Windowed, "sdl",   "gl",  "openal-device",
                     "openal-device",       "imgui", false, "no window",
                     BackendMode::Offscreen};
    // The inspector offscreen only when asked for, to take a picture of it.
    ModeRow offscreen{BackendMode::Offscreen, "null",  "gl", "openal-loopback",
                      "openal-loopback",      "imgui", true, "cannot render offscreen",
                      BackendMode::Headless};
    // No picture and no sound unless the mix is asked for as a file.
    ModeRow headless{BackendMode::Headless, "", "", "", "openal-loopback", "", false, "", std::nullopt};
    t.modes = {windowed, offscreen, headless};
    return t;
}

} // namespace

const BackendTable& DefaultBackendTable() {
    static const BackendTable table = Make();
    return table;
}

} // namespace kestrin
