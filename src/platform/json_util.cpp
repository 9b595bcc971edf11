#include "platform/json_util.h"

#include <fstream>
#include <sstream>

namespace kestrin::jsonutil {

std::optional<Json> Parse(const std::string& text, const std::string& where, std::string* error) {
    if (text.size() > kMaxFileBytes) {
        if (error)
            *error = where + ": file is larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    // The parser's own depth: refuse deep nesting before it recurses far.
    int depth = 0, maxDepth = 0;
    bool inString = false, escape = false;
    for (char c : text) {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            maxDepth = std::max(maxDepth, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    if (maxDepth > kMaxDepth) {
        if (error) *error = where + ": nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    try {
        Json j = Json::parse(text);
        return j;
    } catch (const Json::parse_error& e) {
        if (error) *error = where + ": malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return std::nullopt;
    }
}

std::optional<Json> ReadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, error);
}

static bool Floats(const Json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool ToVec2(const Json& j, Vector2& o) { return Floats(j, &o.x, 2); }
bool ToVec3(const Json& j, Vector3& o) { return Floats(j, &o.x, 3); }
bool ToVec4(const Json& j, Vector4& o) { return Floats(j, &o.x, 4); }
bool ToColor(const Json& j, Color& o) {
    float f[4] = {0, 0, 0, 1};
    if (j.is_array() && j.size() == 3) {
        if (!Floats(j, f, 3)) return false;
    } else if (!Floats(j, f, 4)) {
        return false;
    }
    o = {f[0], f[1], f[2], f[3]};
    return true;
}

std::string KindName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

} // namespace kestrin::jsonutil
