/*
 * Replaces GL functions with macros of the same name that first add to one shared set of counters
 * and then make the real call. Draws and uploads go through two helper functions that work out
 * triangles and bytes; program, texture and framebuffer binds have counters of their own; the rest
 * add only to the call total. The GL header has to come in before the macros are defined, or its
 * own declarations would be rewritten by them. Counting happens as the call is issued, so a call
 * that GL rejects is counted too.
 */
#pragma once
// The GL entry points as the renderer calls them, each counted on its way through, so that a frame's cost
// in calls, state changes and uploaded bytes can be read back. Include this instead of <GLES3/gl3.h> in
// every file of the GL backend; calls through pointers (the timer queries) are not counted.
#include "platform/render_backend.h"

#include <GLES3/gl3.h>

namespace kestrin {

// Totals since the process began; a renderer takes the difference between two frames. One context draws
// at a time on the main thread, so plain counters do.
inline RenderCounters gGlCounts;

// Bytes of a width x height image of this pixel format and type (0 for one it does not know).
std::uint64_t GlImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type);

// Adds one call and one draw whatever the counts are, then the triangles for the three triangle
// modes; lines and points add none. Separate triangles take three vertices each and leftovers are
// dropped: 7 vertices over 10 instances give 7 / 3 * 10 = 20. A strip or fan makes one triangle
// for each vertex after the second: 4 vertices over 100 instances give 200.
inline void GlCountDraw(GLenum mode, GLsizei count, GLsizei instances) {
    ++gGlCounts.glCalls;
    ++gGlCounts.drawCalls;
    // Comes before the casts, since a negative count made unsigned would add an enormous number of
    // triangles. The n >= 3 test below guards the subtraction n - 2 in the same way.
    if (count <= 0 || instances <= 0) return;
    std::uint64_t n = static_cast<std::uint64_t>(count), i = static_cast<std::uint64_t>(instances);
    if (mode == GL_TRIANGLES)
        gGlCounts.triangles += n / 3 * i;
    else if ((mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN) && n >= 3)
        gGlCounts.triangles += (n - 2) * i;
}

// A null pointer means GL only sets storage aside and nothing is sent, so the call is counted but
// its bytes are not.
inline void GlCountUpload(const void* data, std::uint64_t bytes) {
    ++gGlCounts.glCalls;
    if (data) gGlCounts.bytesUploaded += bytes;
}

} // namespace kestrin

// clang-format off
#define glDrawArrays(mode, first, count) \
    (::kestrin::GlCountDraw(mode, count, 1), ::glDrawArrays(mode, first, count))
// The macros that name their parameters use some of them twice, once for counting and once for the
// call, so an argument such as i++ would take effect twice. Keep side effects out of the arguments
// of draws and uploads.
#define glDrawArraysInstanced(mode, first, count, n) \
    (::kestrin::GlCountDraw(mode, count, n), ::glDrawArraysInstanced(mode, first, count, n))
// Here count is the number of indices, not of distinct vertices: a cube drawn with 36 indices
// counts as 12 triangles, however many vertices it shares.
#define glDrawElements(mode, count, type, indices) \
    (::kestrin::GlCountDraw(mode, count, 1), ::glDrawElements(mode, count, type, indices))
// The instance count multiplies the triangles but not the draws: 36 indices over 500 instances add
// one draw and 6000 triangles.
#define glDrawElementsInstanced(mode, count, type, indices, n) \
    (::kestrin::GlCountDraw(mode, count, n), ::glDrawElementsInstanced(mode, count, type, indices, n))
// Binds are counted as issued, without comparing against what is already bound, so binding the
// same program twice adds two.
#define glUseProgram(...) (++::kestrin::gGlCounts.glCalls, ++::kestrin::gGlCounts.programBinds, \
                           ::glUseProgram(__VA_ARGS__))
// Includes the binds made while a texture is being created or filled, not only those for drawing,
// so a frame that loads images shows more of them.
#define glBindTexture(...) (++::kestrin::gGlCounts.glCalls, ++::kestrin::gGlCounts.textureBinds, \
                            ::glBindTexture(__VA_ARGS__))
// Binding framebuffer 0 counts as well, and so do the binds made to set up a new target.
#define glBindFramebuffer(...) (++::kestrin::gGlCounts.glCalls, ++::kestrin::gGlCounts.framebufferBinds, \
                                ::glBindFramebuffer(__VA_ARGS__))
// Storage made with null data and filled later by glBufferSubData is counted only for what is
// filled: 1 MB set aside and then 64 KB written adds 65536 bytes.
#define glBufferData(target, size, data, usage) \
    (::kestrin::GlCountUpload(data, static_cast<std::uint64_t>(size)), ::glBufferData(target, size, data, usage))
#define glBufferSubData(target, offset, size, data) \
    (::kestrin::GlCountUpload(data, static_cast<std::uint64_t>(size)), ::glBufferSubData(target, offset, size, data))
// The bytes follow from format and type, which describe the caller's pixels, not from the internal
// format the driver stores. A 512 x 512 GL_RGBA image of unsigned bytes adds 1048576; a render
// target made with null data adds none.
#define glTexImage2D(target, level, internal, w, h, border, format, type, data) \
    (::kestrin::GlCountUpload(data, ::kestrin::GlImageBytes(w, h, format, type)), \
     ::glTexImage2D(target, level, internal, w, h, border, format, type, data))
// Only the replaced rectangle counts: a 16 x 16 GL_RGBA patch of unsigned bytes adds 1024, however
// large the texture is.
#define glTexSubImage2D(target, level, x, y, w, h, format, type, data) \
    (::kestrin::GlCountUpload(data, ::kestrin::GlImageBytes(w, h, format, type)), \
     ::glTexSubImage2D(target, level, x, y, w, h, format, type, data))
// From here on a macro adds to the call total alone and passes its arguments through once,
// whatever their number. A GL function without a line in this list still compiles but goes
// uncounted, so add one when the backend starts using another. Write the calls without a leading
// ::, because the macro would expand right after it and not compile.
#define glActiveTexture(...) (++::kestrin::gGlCounts.glCalls, ::glActiveTexture(__VA_ARGS__))
#define glAttachShader(...) (++::kestrin::gGlCounts.glCalls, ::glAttachShader(__VA_ARGS__))
#define glBeginQuery(...) (++::kestrin::gGlCounts.glCalls, ::glBeginQuery(__VA_ARGS__))
#define glBindBuffer(...) (++::kestrin::gGlCounts.glCalls, ::glBindBuffer(__VA_ARGS__))
#define glBindRenderbuffer(...) (++::kestrin::gGlCounts.glCalls, ::glBindRenderbuffer(__VA_ARGS__))
#define glBindSampler(...) (++::kestrin::gGlCounts.glCalls, ::glBindSampler(__VA_ARGS__))
#define glBindVertexArray(...) (++::kestrin::gGlCounts.glCalls, ::glBindVertexArray(__VA_ARGS__))
#define glBlendFunc(...) (++::kestrin::gGlCounts.glCalls, ::glBlendFunc(__VA_ARGS__))
#define glBlendFuncSeparate(...) (++::kestrin::gGlCounts.glCalls, ::glBlendFuncSeparate(__VA_ARGS__))
// Copies between framebuffers inside GL, so it adds neither a draw nor uploaded bytes.
#define glBlitFramebuffer(...) (++::kestrin::gGlCounts.glCalls, ::glBlitFramebuffer(__VA_ARGS__))
// The comma operator yields its right-hand side, so the macro still gives back the status. The
// outer parentheses keep a comparison after the call applied to that whole result; the same holds
// for the other calls that return a value.
#define glCheckFramebufferStatus(...) (++::kestrin::gGlCounts.glCalls, ::glCheckFramebufferStatus(__VA_ARGS__))
#define glClear(...) (++::kestrin::gGlCounts.glCalls, ::glClear(__VA_ARGS__))
#define glClearColor(...) (++::kestrin::gGlCounts.glCalls, ::glClearColor(__VA_ARGS__))
#define glClearDepthf(...) (++::kestrin::gGlCounts.glCalls, ::glClearDepthf(__VA_ARGS__))
#define glCompileShader(...) (++::kestrin::gGlCounts.glCalls, ::glCompileShader(__VA_ARGS__))
#define glCreateProgram(...) (++::kestrin::gGlCounts.glCalls, ::glCreateProgram(__VA_ARGS__))
#define glCreateShader(...) (++::kestrin::gGlCounts.glCalls, ::glCreateShader(__VA_ARGS__))
#define glCullFace(...) (++::kestrin::gGlCounts.glCalls, ::glCullFace(__VA_ARGS__))
#define glDeleteBuffers(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteBuffers(__VA_ARGS__))
#define glDeleteFramebuffers(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteFramebuffers(__VA_ARGS__))
#define glDeleteProgram(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteProgram(__VA_ARGS__))
#define glDeleteQueries(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteQueries(__VA_ARGS__))
#define glDeleteRenderbuffers(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteRenderbuffers(__VA_ARGS__))
#define glDeleteSamplers(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteSamplers(__VA_ARGS__))
#define glDeleteShader(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteShader(__VA_ARGS__))
#define glDeleteTextures(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteTextures(__VA_ARGS__))
#define glDeleteVertexArrays(...) (++::kestrin::gGlCounts.glCalls, ::glDeleteVertexArrays(__VA_ARGS__))
#define glDepthFunc(...) (++::kestrin::gGlCounts.glCalls, ::glDepthFunc(__VA_ARGS__))
#define glDepthMask(...) (++::kestrin::gGlCounts.glCalls, ::glDepthMask(__VA_ARGS__))
#define glDisable(...) (++::kestrin::gGlCounts.glCalls, ::glDisable(__VA_ARGS__))
#define glDisableVertexAttribArray(...) (++::kestrin::gGlCounts.glCalls, ::glDisableVertexAttribArray(__VA_ARGS__))
// Chooses which colour attachments receive output and draws nothing, so it stays out of the draw
// count.
#define glDrawBuffers(...) (++::kestrin::gGlCounts.glCalls, ::glDrawBuffers(__VA_ARGS__))
#define glEnable(...) (++::kestrin::gGlCounts.glCalls, ::glEnable(__VA_ARGS__))
#define glEnableVertexAttribArray(...) (++::kestrin::gGlCounts.glCalls, ::glEnableVertexAttribArray(__VA_ARGS__))
#define glEndQuery(...) (++::kestrin::gGlCounts.glCalls, ::glEndQuery(__VA_ARGS__))
#define glFinish(...) (++::kestrin::gGlCounts.glCalls, ::glFinish(__VA_ARGS__))
#define glFramebufferRenderbuffer(...) (++::kestrin::gGlCounts.glCalls, ::glFramebufferRenderbuffer(__VA_ARGS__))
#define glFramebufferTexture2D(...) (++::kestrin::gGlCounts.glCalls, ::glFramebufferTexture2D(__VA_ARGS__))
#define glFrontFace(...) (++::kestrin::gGlCounts.glCalls, ::glFrontFace(__VA_ARGS__))
#define glGenBuffers(...) (++::kestrin::gGlCounts.glCalls, ::glGenBuffers(__VA_ARGS__))
#define glGenFramebuffers(...) (++::kestrin::gGlCounts.glCalls, ::glGenFramebuffers(__VA_ARGS__))
#define glGenQueries(...) (++::kestrin::gGlCounts.glCalls, ::glGenQueries(__VA_ARGS__))
#define glGenRenderbuffers(...) (++::kestrin::gGlCounts.glCalls, ::glGenRenderbuffers(__VA_ARGS__))
#define glGenSamplers(...) (++::kestrin::gGlCounts.glCalls, ::glGenSamplers(__VA_ARGS__))
#define glGenTextures(...) (++::kestrin::gGlCounts.glCalls, ::glGenTextures(__VA_ARGS__))
#define glGenVertexArrays(...) (++::kestrin::gGlCounts.glCalls, ::glGenVertexArrays(__VA_ARGS__))
// The smaller levels are computed by GL from the first, so they add no uploaded bytes.
#define glGenerateMipmap(...) (++::kestrin::gGlCounts.glCalls, ::glGenerateMipmap(__VA_ARGS__))
#define glGetFloatv(...) (++::kestrin::gGlCounts.glCalls, ::glGetFloatv(__VA_ARGS__))
#define glGetIntegerv(...) (++::kestrin::gGlCounts.glCalls, ::glGetIntegerv(__VA_ARGS__))
#define glGetProgramInfoLog(...) (++::kestrin::gGlCounts.glCalls, ::glGetProgramInfoLog(__VA_ARGS__))
#define glGetProgramiv(...) (++::kestrin::gGlCounts.glCalls, ::glGetProgramiv(__VA_ARGS__))
#define glGetShaderInfoLog(...) (++::kestrin::gGlCounts.glCalls, ::glGetShaderInfoLog(__VA_ARGS__))
#define glGetShaderiv(...) (++::kestrin::gGlCounts.glCalls, ::glGetShaderiv(__VA_ARGS__))
#define glGetString(...) (++::kestrin::gGlCounts.glCalls, ::glGetString(__VA_ARGS__))
#define glGetStringi(...) (++::kestrin::gGlCounts.glCalls, ::glGetStringi(__VA_ARGS__))
#define glGetUniformLocation(...) (++::kestrin::gGlCounts.glCalls, ::glGetUniformLocation(__VA_ARGS__))
#define glLinkProgram(...) (++::kestrin::gGlCounts.glCalls, ::glLinkProgram(__VA_ARGS__))
#define glPixelStorei(...) (++::kestrin::gGlCounts.glCalls, ::glPixelStorei(__VA_ARGS__))
#define glPolygonOffset(...) (++::kestrin::gGlCounts.glCalls, ::glPolygonOffset(__VA_ARGS__))
#define glReadBuffer(...) (++::kestrin::gGlCounts.glCalls, ::glReadBuffer(__VA_ARGS__))
// These bytes travel from GL to the caller and are not part of bytesUploaded.
#define glReadPixels(...) (++::kestrin::gGlCounts.glCalls, ::glReadPixels(__VA_ARGS__))
#define glRenderbufferStorage(...) (++::kestrin::gGlCounts.glCalls, ::glRenderbufferStorage(__VA_ARGS__))
#define glRenderbufferStorageMultisample(...) (++::kestrin::gGlCounts.glCalls, ::glRenderbufferStorageMultisample(__VA_ARGS__))
#define glSamplerParameteri(...) (++::kestrin::gGlCounts.glCalls, ::glSamplerParameteri(__VA_ARGS__))
#define glScissor(...) (++::kestrin::gGlCounts.glCalls, ::glScissor(__VA_ARGS__))
#define glShaderSource(...) (++::kestrin::gGlCounts.glCalls, ::glShaderSource(__VA_ARGS__))
#define glTexParameterf(...) (++::kestrin::gGlCounts.glCalls, ::glTexParameterf(__VA_ARGS__))
#define glTexParameteri(...) (++::kestrin::gGlCounts.glCalls, ::glTexParameteri(__VA_ARGS__))
// Uniform values, including the arrays and matrices below, count as calls but not as uploaded
// bytes.
#define glUniform1f(...) (++::kestrin::gGlCounts.glCalls, ::glUniform1f(__VA_ARGS__))
#define glUniform1i(...) (++::kestrin::gGlCounts.glCalls, ::glUniform1i(__VA_ARGS__))
#define glUniform1ui(...) (++::kestrin::gGlCounts.glCalls, ::glUniform1ui(__VA_ARGS__))
#define glUniform2f(...) (++::kestrin::gGlCounts.glCalls, ::glUniform2f(__VA_ARGS__))
#define glUniform3f(...) (++::kestrin::gGlCounts.glCalls, ::glUniform3f(__VA_ARGS__))
#define glUniform1iv(...) (++::kestrin::gGlCounts.glCalls, ::glUniform1iv(__VA_ARGS__))
#define glUniform4fv(...) (++::kestrin::gGlCounts.glCalls, ::glUniform4fv(__VA_ARGS__))
#define glUniformMatrix4fv(...) (++::kestrin::gGlCounts.glCalls, ::glUniformMatrix4fv(__VA_ARGS__))
#define glVertexAttribDivisor(...) (++::kestrin::gGlCounts.glCalls, ::glVertexAttribDivisor(__VA_ARGS__))
#define glVertexAttribPointer(...) (++::kestrin::gGlCounts.glCalls, ::glVertexAttribPointer(__VA_ARGS__))
#define glViewport(...) (++::kestrin::gGlCounts.glCalls, ::glViewport(__VA_ARGS__))
// clang-format on
