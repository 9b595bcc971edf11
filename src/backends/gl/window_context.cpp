// Contexts on a window's surface: the window makes them in its window system's way, the renderer says which
// kinds it can draw with and in what order.
#include "backends/gl/gl_api.h"

namespace kestrin {

namespace {

// Owns the window's context and passes calls on to it. The gles flag is the kind that was asked
// for, not something queried from the driver.
class WindowGlContext final : public GlContext {
  public:
    WindowGlContext(std::unique_ptr<GraphicsContext> context, bool gles)
        : context_(std::move(context)), gles_(gles) {}
    bool MakeCurrent() override { return context_->MakeCurrent(); }
    bool gles() const override { return gles_; }
    void DrawableSize(int& w, int& h) const override { context_->DrawableSize(w, h); }
    void* GetProc(const char* name) const override { return context_->GetProc(name); }

  private:
    std::unique_ptr<GraphicsContext> context_;
    bool gles_;
};

} // namespace

// Returns the first context the window can make, or null with the reason in error, which may
// itself be null. A failed reading of the environment setting ends it before any context is
// requested.
std::unique_ptr<GlContext> MakeWindowGlContext(GraphicsContextMaker& window, std::string* error) {
    GlApi api = GlApi::Any;
    if (!GlApiFromEnvironment(api, error)) return nullptr;
    using Api = GraphicsContextRequest::Api;
    struct Try {
        GraphicsContextRequest kind;
        bool gles;
    };
    // Order is preference: ES 3.0 first, desktop core 3.3 only if that fails or is ruled out.
    const Try tries[] = {{{Api::OpenGlEs, 3, 0}, true}, {{Api::OpenGlCore, 3, 3}, false}};
    std::string why;
    for (const Try& t : tries) {
        // A forced kind leaves a single try, with no fallback to the other.
        if ((t.gles && api == GlApi::Desktop) || (!t.gles && api == GlApi::Es)) continue;
        if (auto context = window.MakeContext(t.kind, &why))
            return std::make_unique<WindowGlContext>(std::move(context), t.gles);
    }
    const char* kind = api == GlApi::Es        ? "OpenGL ES 3.0"
                       : api == GlApi::Desktop ? "desktop GL 3.3 core (KESTRIN_GL=desktop)"
                                               : "OpenGL ES 3.0 or GL 3.3";
    if (error) *error = std::string("no ") + kind + " window could be made: " + why;
    return nullptr;
}

} // namespace kestrin
