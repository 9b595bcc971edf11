/*
 * Creates an SDL window together with its OpenGL context and presents what is drawn there. Start
 * brings up SDL's video and yields a surface with no window yet; MakeContext then makes both
 * window and context and hands the renderer a SdlGraphicsContext. Surface and context hold the
 * same SdlVideo, and whichever is destroyed last takes the window down.
 */
#include "backends/sdl/sdl_surface.h"

#include <SDL2/SDL.h>

namespace kestrin {

// The window and its context, shared by the surface and the renderer's context so that neither outlives the
// other's objects; SDL's video lives as long as they do.
struct SdlVideo {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    // The context goes before its window, and both before the video subsystem they depend on.
    // Either may be null if no context was made.
    ~SdlVideo() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

class SdlGraphicsContext final : public GraphicsContext {
  public:
    explicit SdlGraphicsContext(std::shared_ptr<SdlVideo> v) : video_(std::move(v)) {}
    bool MakeCurrent() override {
        // Skips the switch when this context is already current on the calling thread.
        if (SDL_GL_GetCurrentContext() == video_->gl) return true;
        return SDL_GL_MakeCurrent(video_->window, video_->gl) == 0;
    }
    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(video_->window, &w, &h); }
    void* GetProc(const char* name) const override { return SDL_GL_GetProcAddress(name); }

  private:
    std::shared_ptr<SdlVideo> video_;
};

} // namespace

std::unique_ptr<SdlSurface> SdlSurface::Start(const SdlWindowOptions& o, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // SdlVideo is made only after the subsystem has started, because its destructor quits the
    // subsystem.
    return std::make_unique<SdlSurface>(o, std::make_shared<SdlVideo>());
}

SdlSurface::SdlSurface(const SdlWindowOptions& o, std::shared_ptr<SdlVideo> video)
    : o_(o), video_(std::move(video)) {}

// Succeeds once per surface. A failure leaves window and context null, so the caller can ask again
// with another kind, such as OpenGL ES after desktop OpenGL.
std::unique_ptr<GraphicsContext> SdlSurface::MakeContext(const GraphicsContextRequest& kind,
                                                         std::string* error) {
    if (video_->gl) {
        if (error) *error = "the window has its context already";
        return nullptr;
    }
    bool es = kind.api == GraphicsContextRequest::Api::OpenGlEs;
    // Attributes persist between calls, so those of an earlier attempt are cleared first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the renderer draws into its own framebuffer
    // With high DPI allowed, the drawable can have more pixels than the window's size: a 1280 by
    // 720 window may draw at 2560 by 1440.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    video_->window = SDL_CreateWindow(o_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      o_.width, o_.height, flags);
    if (!video_->window) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    video_->gl = SDL_GL_CreateContext(video_->window);
    if (!video_->gl) {
        if (error) *error = SDL_GetError();
        // The window was made for the attributes that failed, so the next attempt starts with a
        // new one.
        SDL_DestroyWindow(video_->window);
        video_->window = nullptr;
        return nullptr;
    }
    // Vsync where the driver allows it; adaptive first, so a late frame tears instead of halving the rate.
    if (o_.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // The swap interval applies to the current context, which SDL_GL_CreateContext has just made
    // this one.
    if (!o_.vsync) SDL_GL_SetSwapInterval(0);
    return std::make_unique<SdlGraphicsContext>(video_);
}

// The pointer is borrowed: SdlVideo still owns the window.
SDL_Window* SdlSurface::window() const { return video_->window; }

bool SdlSurface::DrawableSize(int& w, int& h) const {
    if (!video_->window) return false;
    SDL_GL_GetDrawableSize(video_->window, &w, &h);
    return true;
}

// Does nothing until MakeContext has succeeded, so a caller may present before a renderer exists.
void SdlSurface::Swap() {
    if (video_->window) SDL_GL_SwapWindow(video_->window);
}

} // namespace kestrin
