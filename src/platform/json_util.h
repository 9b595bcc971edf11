#pragma once
// Private to the engine layer: reading JSON files with size and nesting limits and clear errors.
#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin::jsonutil {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxFileBytes = 64u << 20;
inline constexpr int kMaxDepth = 64;

// Whether path, with every link followed, lies inside folder (also resolved).
bool ResolvesInside(const std::string& path, const std::string& folder);

// Reads a file only when it is a regular file (never a device, a FIFO or a folder, so a read cannot block
// or run on without end) and no larger than kMaxFileBytes. With a folder given, the file's resolved path
// must lie inside it. On failure error says which file and what went wrong.
std::optional<std::string> ReadText(const std::string& path, std::string* error,
                                    const std::string& folder = "");
// Reads and parses; on failure error says which file and what went wrong.
std::optional<Json> ReadFile(const std::string& path, std::string* error, const std::string& folder = "");
std::optional<Json> Parse(const std::string& text, const std::string& where, std::string* error);

// Numbers into fields: a value outside the field's range is refused, never converted.
bool ToFloat(const Json& j, float& out);
bool ToInt(const Json& j, int& out);
bool ToCount(const Json& j, std::uint64_t& out); // a whole number from 0 to 2^53

bool ToVec2(const Json& j, Vector2& out);
bool ToVec3(const Json& j, Vector3& out);
bool ToVec4(const Json& j, Vector4& out);
bool ToColor(const Json& j, Color& out);
std::string KindName(const Json& j);

} // namespace kestrin::jsonutil
