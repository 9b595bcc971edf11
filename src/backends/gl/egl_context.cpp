// Offscreen contexts through EGL: no window, no display server. Mesa's surfaceless platform runs on any
// machine with Mesa (llvmpipe when there is no GPU).
#include "backends/gl/gl_api.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace kestrin {

namespace {

class EglContext final : public GlContext {
  public:
    EglContext(EGLDisplay d, EGLContext c, bool gles) : display_(d), context_(c), gles_(gles) {}
    ~EglContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // The display stays initialised: EGL hands the same display to every context of the process.
        eglDestroyContext(display_, context_);
    }
    bool MakeCurrent() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    bool gles() const override { return gles_; }
    void* GetProc(const char* name) const override {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }

  private:
    EGLDisplay display_;
    EGLContext context_;
    bool gles_;
};

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::string s = std::string(" ") + list + " ";
    return s.find(std::string(" ") + name + " ") != std::string::npos;
}

EGLContext TryContext(EGLDisplay d, bool gles) {
    if (eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API) != EGL_TRUE) return EGL_NO_CONTEXT;
    EGLint attrs[16];
    int n = 0;
    attrs[n++] = EGL_CONTEXT_MAJOR_VERSION;
    attrs[n++] = 3;
    attrs[n++] = EGL_CONTEXT_MINOR_VERSION;
    attrs[n++] = gles ? 0 : 3;
    if (!gles) {
        attrs[n++] = EGL_CONTEXT_OPENGL_PROFILE_MASK;
        attrs[n++] = EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT;
    }
    attrs[n++] = EGL_NONE;
    // Configless: the renderer draws into its own framebuffer objects only.
    EGLConfig config = nullptr;
    if (!HasExtension(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        EGLint count = 0;
        const EGLint want[] = {EGL_RENDERABLE_TYPE, gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
        if (eglChooseConfig(d, want, &config, 1, &count) != EGL_TRUE || count < 1) return EGL_NO_CONTEXT;
    }
    return eglCreateContext(d, config, EGL_NO_CONTEXT, attrs);
}

} // namespace

std::unique_ptr<GlContext> MakeOffscreenGlContext(std::string* error) {
    GlApi api = GlApi::Any;
    if (!GlApiFromEnvironment(api, error)) return nullptr;
    return MakeOffscreenGlContext(api, error);
}

std::unique_ptr<GlContext> MakeOffscreenGlContext(GlApi api, std::string* error) {
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay displays[2] = {EGL_NO_DISPLAY, EGL_NO_DISPLAY};
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            displays[0] = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    displays[1] = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    // The reason that got furthest is the one told: a display that made no context says more than one that
    // would not start.
    std::string why = "no EGL display";
    int whyRank = 0;
    auto note = [&](int rank, const char* text) {
        if (rank > whyRank) why = text, whyRank = rank;
    };
    for (EGLDisplay d : displays) {
        if (d == EGL_NO_DISPLAY) continue;
        EGLint major = 0, minor = 0;
        if (eglInitialize(d, &major, &minor) != EGL_TRUE) {
            note(1, "EGL could not be initialised");
            continue;
        }
        if (!HasExtension(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            note(2, "the EGL display cannot make a context without a surface");
            continue;
        }
        for (bool gles : {true, false}) {
            if ((gles && api == GlApi::Desktop) || (!gles && api == GlApi::Es)) continue;
            EGLContext c = TryContext(d, gles);
            if (c == EGL_NO_CONTEXT) continue;
            auto ctx = std::make_unique<EglContext>(d, c, gles);
            if (ctx->MakeCurrent()) return ctx;
            if (error) *error = "the EGL context could not be made current";
            return nullptr;
        }
        note(3, api == GlApi::Es ? "no OpenGL ES 3.0 context could be made"
                : api == GlApi::Desktop
                    ? "no desktop GL 3.3 core context could be made"
                    : "neither an OpenGL ES 3.0 nor a desktop GL 3.3 context could be made");
        // Left initialised: terminating it would take every other context of the process made on it along
        // (one kind may be live while another is refused).
    }
    if (error) *error = why;
    return nullptr;
}

} // namespace kestrin
