/*
 * Works out how many bytes of pixels an image upload carries, for the upload counter in
 * gl_calls.h.
 */
#include "backends/gl/gl_calls.h"

namespace kestrin {

// Multiplies pixels by channels by bytes a channel, in 64 bits so large sizes do not overflow: 256
// x 256 GL_RGBA in GL_UNSIGNED_BYTE is 65536 * 4 * 1 = 262144. Row padding is not included. An
// unknown format gives 0 before the type is looked at.
std::uint64_t GlImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type) {
    if (width <= 0 || height <= 0) return 0;
    std::uint64_t channels = 0;
    switch (format) {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        channels = 1;
        break;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_STENCIL:
        channels = 2;
        break;
    case GL_RGB:
    case GL_RGB_INTEGER:
        channels = 3;
        break;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
        channels = 4;
        break;
    default:
        return 0;
    }
    std::uint64_t size = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        size = 1;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        size = 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        size = 4;
        break;
    // Packed types hold the whole pixel in one value.
    case GL_UNSIGNED_SHORT_5_6_5:
    // The channel count is left out here: a GL_RGB pixel in 5_6_5 is 2 bytes, not 3 * 2.
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 2;
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
        return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    default:
        return 0;
    }
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * channels * size;
}

} // namespace kestrin
