#pragma once
// The OpenGL ES 3 renderer. It draws into its own framebuffer of the frame's size, so offscreen and
// windowed runs draw the same picture; a window's context also gets the picture copied to its screen.
#include "platform/render_backend.h"
#include "platform/window_backend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrin {

// A GL context the renderer draws with: an EGL surfaceless one offscreen, a window's one on screen.
class GlContext {
  public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // GLSL ES 3.00 on an ES context; the same shaders under "#version 330 core" on a desktop one.
    virtual bool gles() const = 0;
    // The window's drawable in pixels; 0 x 0 offscreen.
    virtual void DrawableSize(int& w, int& h) const {
        w = 0;
        h = 0;
    }
    // An extension's entry point (the timer queries), null when there is none.
    virtual void* GetProc(const char* name) const = 0;
};

// A context on a window's surface, made through what the window hands over: OpenGL ES 3.0 first, as a phone
// gives it, then desktop GL 3.3 core (KESTRIN_GL chooses); null with the reason when neither can be made.
std::unique_ptr<GlContext> MakeWindowGlContext(GraphicsContextMaker& window, std::string* error);

// An OpenGL ES 3.0 context without any surface (Mesa's surfaceless platform, then the default display),
// else a desktop GL 3.3 core one; null with the reason when neither can be made.
std::unique_ptr<GlContext> MakeOffscreenGlContext(std::string* error);

// What the last frame cost, for benchmarks and tests.
struct GlFrameStats {
    int drawCalls = 0;       // every draw call of the frame, shadow pass included
    int shadowDrawCalls = 0; // of those, the shadow pass's
    int litDrawCalls = 0;    // of those, the lit pass's (one instanced draw per mesh, texture and winding)
    int litInstances = 0;    // renderers drawn in the lit pass (those in view)
    int shadowCasters = 0;   // renderers whose casting mode casts, inside the map's volume or not
    int shadowInstances = 0; // of those, the ones drawn into the map (one instanced draw per mesh)
    double shadowGpuMs = -1; // the shadow pass on the GPU, from a timer query; -1 when none is available
    // The shadow pass from submission to the GPU's finish, on the clock, while the pass is timed: on a
    // software rasteriser this holds the per-caster vertex and set-up work that the timer query leaves out.
    double shadowWallMs = -1;
    int stillRebuilds = 0; // cells of still items built again this frame, for both passes
    int postPasses = 0;    // full-screen post-processing passes (0 while no effect is on)
    // How the glyph atlas has reached the GPU since the renderer began: whole uploads, rectangle updates.
    int uiAtlasWholeUploads = 0, uiAtlasPartUploads = 0;
    int edgePasses = 0; // full-screen edge-filter passes (0 unless the quality level asks for the filter)
    // The 3D picture's size: the frame's at a render scale of 1, else scaled up to the frame once drawn.
    int sceneWidth = 0, sceneHeight = 0;
    // Every GL call of the frame and what it drew and uploaded, the interface and overlays included.
    RenderCounters counters;
};

class GlRenderBackend;

// The renderer on a context, taking meshes and textures the engine decoded. Null with the reason when the
// context cannot run it.
std::unique_ptr<GlRenderBackend> MakeGlRenderer(std::unique_ptr<GlContext> context, std::string* error);

class GlRenderBackend : public RenderBackend {
  public:
    virtual const GlFrameStats& stats() const = 0;
    // Times the shadow pass with GPU timer queries (when the context has them); off by default, since
    // reading a query back waits for the GPU.
    virtual void SetTimeShadowPass(bool on) = 0;
    // Waits for the GPU to finish the frame's work.
    virtual void Finish() = 0;
};

} // namespace kestrin
