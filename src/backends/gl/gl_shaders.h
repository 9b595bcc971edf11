#pragma once
// What the scene passes' shaders (GLSL ES 3.00, each in its pass's source) agree on: the lights a frame
// holds, the exposure, and where the instance attributes sit.
namespace kestrin::gl {

// The frame's lights the shaders hold; each batch loops over only the few of them that reach it.
inline constexpr int kMaxLights = 32;
// Scales the linear light before the filmic curve: chosen so a lit room reads about as bright as it did
// when light was summed on screen terms.
inline constexpr float kExposure = 1.5f;

// Instance attributes: the model matrix at locations 3 to 6 (one column each) in both passes; the lit pass
// adds the normal matrix (7 to 9), the colour (10) and the emission with the receive-shadows flag (11).
inline constexpr int kInstanceModelLocation = 3;
inline constexpr int kInstanceNormalLocation = 7;
inline constexpr int kInstanceColorLocation = 10;
inline constexpr int kInstanceEmissionLocation = 11;

} // namespace kestrin::gl
