#pragma once
// Private to the engine layer: reading JSON files with size and nesting limits and clear errors.
#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kestrin::jsonutil {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxFileBytes = 64u << 20;
inline constexpr int kMaxDepth = 64;

// Reads and parses; on failure error says which file, line:column and what went wrong. text, when given,
// receives the file's text (for locating later errors in it).
std::optional<Json> ReadFile(const std::string& path, std::string* error, std::string* text = nullptr);
std::optional<Json> Parse(const std::string& text, const std::string& where, std::string* error);

// Line and column (from 1) of the value a JSON pointer names in well-formed text; of the deepest value on its
// way that exists when the rest does not (a missing entry points at the object that lacks it).
struct TextPosition {
    std::size_t line = 1, column = 1;
};
TextPosition PositionOf(const std::string& text, const std::string& pointer);
TextPosition PositionOfByte(const std::string& text, std::size_t byte);
// "file:line:column" for a pointer into the file's text.
std::string Located(const std::string& file, const std::string& text, const std::string& pointer);

// What went wrong, in our words, when the JSON library refused a value (a wrong kind read by a loader):
// "expected a number, found a string" rather than the library's own coded text.
std::string Reason(const std::exception& e);

bool ToVec2(const Json& j, Vector2& out);
bool ToVec3(const Json& j, Vector3& out);
bool ToVec4(const Json& j, Vector4& out);
bool ToColor(const Json& j, Color& out);
std::string KindName(const Json& j);

} // namespace kestrin::jsonutil
