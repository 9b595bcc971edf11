#pragma once
// Which kind of GL context to make: OpenGL ES 3.0 first with desktop GL 3.3 core as the fallback, or one of
// them only. KESTRIN_GL=es|desktop|auto chooses; forcing the desktop path is how it gets run on a machine
// whose driver has ES.
#include "backends/gl/gl_renderer.h"

#include <memory>
#include <string>

namespace kestrin {

enum class GlApi { Any, Es, Desktop };

// The choice of KESTRIN_GL (Any when unset or empty); false with a message naming the variable and the
// values it takes when it holds anything else.
bool GlApiFromEnvironment(GlApi& api, std::string* error);
// "es", "desktop" or "auto"; false for anything else.
bool ParseGlApi(const std::string& text, GlApi& api);

// An offscreen context of the given kind only (Any: ES, else desktop).
std::unique_ptr<GlContext> MakeOffscreenGlContext(GlApi api, std::string* error);

} // namespace kestrin
