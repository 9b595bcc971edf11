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

// Reads and parses; on failure error says which file and what went wrong.
std::optional<Json> ReadFile(const std::string& path, std::string* error);
std::optional<Json> Parse(const std::string& text, const std::string& where, std::string* error);

bool ToVec2(const Json& j, Vector2& out);
bool ToVec3(const Json& j, Vector3& out);
bool ToVec4(const Json& j, Vector4& out);
bool ToColor(const Json& j, Color& out);
std::string KindName(const Json& j);

} // namespace kestrin::jsonutil
