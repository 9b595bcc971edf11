/*
 * Picks a run's window, renderer, overlay and audio mixer by name from a table of rows and hands
 * what it makes to the engine. InstallRunBackends settles on a mode, has InstallMode build it, and
 * on failure either follows the mode's fallback or returns an error. InstallRunAudio then takes
 * the mode that was reached and looks up the mixer that mode names.
 */
#include "platform/backend_table.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace kestrin {

namespace {

// An empty name means "none" and matches no row; with duplicate names the first row wins. The
// result points into the table's vector, so it lasts only while those rows stay put.
template <typename Row> const Row* Find(const std::vector<Row>& rows, const std::string& name) {
    if (name.empty()) return nullptr;
    for (const Row& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

// A row with no availability check counts as usable.
template <typename Row> bool Usable(const Row* row) { return row && (!row->available || row->available()); }

// Whether a mode's window and renderer (those it names) can run here.
bool ModeAvailable(const BackendTable& t, const ModeRow& m) {
    return (m.window.empty() || Usable(t.Window(m.window))) &&
           (m.renderer.empty() || Usable(t.Renderer(m.renderer)));
}

// Makes one mode's backends and hands them to the engine; false with the reason, the engine's backends as
// they were.
bool InstallMode(const BackendTable& t, const ModeRow& m, const BackendRequest& r, Engine& engine,
                 std::string* why) {
    // The window and renderer stay in locals until both exist, so an early return destroys them
    // and leaves the engine untouched.
    std::unique_ptr<WindowBackend> window;
    if (!m.window.empty()) {
        const WindowRow* row = t.Window(m.window);
        if (!Usable(row)) {
            *why = "no " + m.window + " window on this machine";
            return false;
        }
        window = row->create(r.window, why);
        if (!window) return false;
    }
    std::unique_ptr<RenderBackend> renderer;
    if (!m.renderer.empty()) {
        const RendererRow* row = t.Renderer(m.renderer);
        if (!Usable(row)) {
            *why = "no " + m.renderer + " renderer in this build";
            return false;
        }
        // A window without a surface (the null one) leaves the renderer drawing offscreen.
        renderer = row->create(window ? window->contextMaker() : nullptr, why);
        if (!renderer) return false;
    }
    // Nothing from here on returns false, so the engine can now be changed.
    RenderState& render = engine.render();
    if (renderer) render.SetBackend(std::move(renderer));
    // A window's drawable is the screen (more pixels than asked for on a HiDPI display).
    render.screenWidth = window ? window->width() : r.window.width;
    render.screenHeight = window ? window->height() : r.window.height;
    // An overlay that is missing or unusable is skipped without failing the mode.
    if (const OverlayRow* row = t.Overlay(m.overlay);
        Usable(row) && (!m.overlayOnlyWhenAsked || r.inspector)) {
        OverlaySettings s;
        s.open = r.inspector;
        s.select = r.inspect;
        s.contentDir = r.contentDir;
        s.engine = &engine;
        render.SetOverlay(row->create(window.get(), s));
    }
    // Moved last, because the screen size and the overlay above still read the local pointer.
    if (window) engine.SetWindow(std::move(window));
    return true;
}

} // namespace

const char* BackendModeName(BackendMode m) {
    return m == BackendMode::Windowed ? "windowed" : m == BackendMode::Offscreen ? "offscreen" : "headless";
}

const WindowRow* BackendTable::Window(const std::string& name) const { return Find(windows, name); }
const RendererRow* BackendTable::Renderer(const std::string& name) const { return Find(renderers, name); }
const AudioRow* BackendTable::Audio(const std::string& name) const { return Find(audio, name); }
const OverlayRow* BackendTable::Overlay(const std::string& name) const { return Find(overlays, name); }
const ModeRow* BackendTable::Mode(BackendMode m) const {
    for (const ModeRow& row : modes)
        if (row.mode == m) return &row;
    return nullptr;
}

// Table order is the preference: the first mode that can run here wins.
BackendMode DefaultBackendMode(const BackendTable& t) {
    for (const ModeRow& m : t.modes)
        if (ModeAvailable(t, m)) return m.mode;
    return BackendMode::Headless;
}

BackendSetUp InstallRunBackends(const BackendTable& t, const BackendRequest& r, Engine& engine) {
    BackendSetUp out;
    out.mode = r.mode ? *r.mode : DefaultBackendMode(t);
    // Each pass tries one mode. If a windowed row fails and falls back to offscreen, a note is
    // added and the next pass tries offscreen.
    for (;;) {
        const ModeRow* m = t.Mode(out.mode);
        if (!m) {
            // A mode the table does not list has no backends: the engine keeps its null ones.
            engine.render().screenWidth = r.window.width;
            engine.render().screenHeight = r.window.height;
            return out;
        }
        std::string why;
        if (InstallMode(t, *m, r, engine, &why)) return out;
        const ModeRow* next = m->fallback ? t.Mode(*m->fallback) : nullptr;
        // A fallback draws only if the table lists it with a renderer.
        bool nextDraws = next && !next->renderer.empty();
        // A mode asked for by name is never swapped for another, and a run that needs pictures
        // won't fall back to a mode that can't draw.
        if (r.mode || !m->fallback || (r.needsPictures && !nextDraws)) {
            out.error = m->failure + ": " + why;
            return out;
        }
        out.notes.push_back(m->failure + " (" + why + "); running " + BackendModeName(*m->fallback));
        out.mode = *m->fallback;
    }
}

bool InstallRunAudio(const BackendTable& t, BackendMode mode, const AudioSettings& s, Engine& engine,
                     std::function<void()>* closeMix, std::string* error) {
    const ModeRow* m = t.Mode(mode);
    std::string name = !m ? "" : s.mixFile.empty() ? m->audio : m->audioForMixFile;
    if (name.empty()) return true; // no mixer at all
    const AudioRow* row = t.Audio(name);
    if (!Usable(row)) {
        // Without a mix file an unusable mixer is no error, and the engine keeps the audio backend
        // it has; a requested file must be written, so there it fails.
        if (s.mixFile.empty()) return true;
        if (error)
            *error = "cannot write the sound file " + s.mixFile + ": no " + name + " mixer in this build";
        return false;
    }
    AudioOutput made = row->create(s, error);
    if (!made.backend) return false;
    engine.audio().SetBackend(std::move(made.backend));
    if (closeMix) *closeMix = std::move(made.closeMix);
    return true;
}

} // namespace kestrin
