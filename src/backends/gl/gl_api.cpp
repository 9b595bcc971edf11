/*
 * Maps the exact lower-case words of KESTRIN_GL to a GlApi; Any is stored before the lookup and
 * ParseGlApi writes only on a match, so a refused word leaves Any in place.
 */
#include "backends/gl/gl_api.h"

#include <cstdlib>

namespace kestrin {

bool ParseGlApi(const std::string& text, GlApi& api) {
    if (text == "auto")
        api = GlApi::Any;
    else if (text == "es")
        api = GlApi::Es;
    else if (text == "desktop")
        api = GlApi::Desktop;
    else
        return false;
    return true;
}

bool GlApiFromEnvironment(GlApi& api, std::string* error) {
    api = GlApi::Any;
    const char* v = std::getenv("KESTRIN_GL");
    if (!v || !*v) return true;
    if (ParseGlApi(v, api)) return true;
    if (error) *error = std::string("KESTRIN_GL=\"") + v + "\": expected \"es\", \"desktop\" or \"auto\"";
    return false;
}

} // namespace kestrin
