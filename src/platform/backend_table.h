#pragma once
// The backends a run can use, one row each (its name, whether it can run on this machine, how to make it),
// and for each run mode the rows it takes and where it goes when they cannot be made. The executable picks
// its window, renderer, sound and inspector only through such a table, so it names no backend itself.
#include "platform/audio_backend.h"
#include "platform/render_backend.h"
#include "platform/window_backend.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

class Engine;
class FrameOverlay;

enum class BackendMode { Windowed, Offscreen, Headless };
const char* BackendModeName(BackendMode m); // "windowed", "offscreen", "headless"

struct WindowSettings {
    int width = 1280, height = 720;
    bool fullscreen = false;
};

struct WindowRow {
    std::string name;
    std::function<bool()> available;
    std::function<std::unique_ptr<WindowBackend>(const WindowSettings&, std::string* error)> create;
};

struct RendererRow {
    std::string name;
    std::function<bool()> available;
    // `surface`: what the run's window hands over to draw on it; null draws offscreen.
    std::function<std::unique_ptr<RenderBackend>(GraphicsContextMaker* surface, std::string* error)> create;
};

struct AudioSettings {
    // Told once each of what the machine cannot do and of clips that cannot be read.
    std::function<void(const std::string&)> log;
    // A row that renders its own mix (loopback) writes it here as a WAV file; empty: nowhere.
    std::string mixFile;
};

// A run's sound: the backend and what completes its mix file (nothing when it writes none).
struct AudioOutput {
    std::unique_ptr<AudioBackend> backend;
    std::function<void()> closeMix;
};

struct AudioRow {
    std::string name;
    std::function<bool()> available;
    // Null backend with the reason when the mix file cannot be written.
    std::function<AudioOutput(const AudioSettings&, std::string* error)> create;
};

struct OverlaySettings {
    bool open = false;
    std::string select;       // the object shown first (an id)
    std::string contentDir;   // where its font is read from
    Engine* engine = nullptr; // whose objects it shows and whose input toggles it
};

struct OverlayRow {
    std::string name;
    std::function<bool()> available;
    // `window` is the run's window (the null window offscreen).
    std::function<std::unique_ptr<FrameOverlay>(WindowBackend* window, const OverlaySettings&)> create;
};

// One run mode: its rows by name (empty: none; a headless run keeps the engine's own null window).
struct ModeRow {
    BackendMode mode;
    std::string window, renderer;
    // The sound row, and the one a run that writes its mix to a file takes.
    std::string audio, audioForMixFile;
    // The inspector, in every such run or only when asked for.
    std::string overlay;
    bool overlayOnlyWhenAsked = false;
    // When the window or the renderer cannot be made: what the message says ("no window") and the mode a run
    // that did not ask for this one goes on in (none: the run ends there).
    std::string failure;
    std::optional<BackendMode> fallback;
};

struct BackendTable {
    std::vector<WindowRow> windows;
    std::vector<RendererRow> renderers;
    std::vector<AudioRow> audio;
    std::vector<OverlayRow> overlays;
    std::vector<ModeRow> modes; // in the order a run that names no mode tries them

    // Rows by name; null for an empty name or one the table does not hold.
    const WindowRow* Window(const std::string& name) const;
    const RendererRow* Renderer(const std::string& name) const;
    const AudioRow* Audio(const std::string& name) const;
    const OverlayRow* Overlay(const std::string& name) const;
    const ModeRow* Mode(BackendMode m) const;
};

// What a run asks of its backends.
struct BackendRequest {
    std::optional<BackendMode> mode; // none: the first mode whose backends are available here
    bool needsPictures = false;      // a mode without a renderer will not do (screenshots)
    WindowSettings window;
    std::string contentDir;
    bool inspector = false; // the inspector open from the first frame (and made offscreen)
    std::string inspect;
};

// How setting up went: the mode the run takes, the fall-backs on the way (each a line to tell), and when the
// run cannot go on, why.
struct BackendSetUp {
    BackendMode mode = BackendMode::Headless;
    std::vector<std::string> notes;
    std::string error;
};

// The mode a run that names none takes: the first whose window and renderer are available (headless, with
// neither, always is).
BackendMode DefaultBackendMode(const BackendTable& t);

// Makes the mode's window and renderer and gives them, the screen size and the inspector to the engine; a
// mode whose backends cannot be made falls back as its row says unless the run asked for it (or needs
// pictures that the fall-back cannot take).
BackendSetUp InstallRunBackends(const BackendTable& t, const BackendRequest& r, Engine& engine);

// The mode's sound (a run writing its mix to a file takes audioForMixFile); nothing installed when the row
// names none. False with the reason when the mix file cannot be written.
bool InstallRunAudio(const BackendTable& t, BackendMode mode, const AudioSettings& s, Engine& engine,
                     std::function<void()>* closeMix, std::string* error);

} // namespace kestrin
