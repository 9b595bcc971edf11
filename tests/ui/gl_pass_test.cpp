// The GL pass draws the Menu's quad list as the CPU rasteriser does, on a surfaceless EGL context (Mesa's
// software renderer on a machine without a GPU).
#ifdef KESTRIN_UI_GL
#include "backends/gl/ui_pass.h"
#include "ui/ui_fixture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdlib>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool Make() {
        auto platform =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display = platform ? platform(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint cfgAttr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig cfg = nullptr;
        EGLint n = 0;
        eglChooseConfig(display, cfgAttr, &cfg, 1, &n);
        const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context = eglCreateContext(display, n ? cfg : nullptr, EGL_NO_CONTEXT, ctxAttr);
        return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    ~Context() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
    }
};

} // namespace

TEST(UiGlPass, DrawsTheMenuAsTheCpuRasteriserDoes) {
    UiScreen s(kScreens[1], "Menu");
    Context ctx;
    if (!ctx.Make()) GTEST_SKIP() << "no EGL context on this machine";
    const RenderFrame& f = s.engine().render().lastFrame();
    int w = f.width, h = f.height;
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(0.05f, 0.055f, 0.06f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    UiPass pass;
    std::string err;
    ASSERT_TRUE(pass.Init(&err)) << err;
    pass.Draw(f);
    // A second frame with the same atlas version draws the same (no re-upload needed).
    glClear(GL_COLOR_BUFFER_BIT);
    pass.Draw(f);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    RgbaImage cpu = s.Picture();
    double sum = 0;
    std::size_t far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            int gl = raw[static_cast<std::size_t>((h - 1 - y) * w * 4 + x)]; // GL rows start at the bottom
            int c = cpu.pixels[static_cast<std::size_t>(y * w * 4 + x)];
            sum += std::abs(gl - c);
            if (std::abs(gl - c) > 48) ++far;
        }
    EXPECT_LT(sum / static_cast<double>(raw.size()), 1.0);
    EXPECT_LT(far, raw.size() / 1000);
    pass.Shutdown();
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
}
#endif
