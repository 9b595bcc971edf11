#pragma once
// Private to the engine layer: reading JSON files with size and nesting limits and clear errors.
#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
// Reads and parses; on failure error says which file, line:column and what went wrong. text, when given,
// receives the file's text (for locating later errors in it); folder as for ReadText.
std::optional<Json> ReadFile(const std::string& path, std::string* error, std::string* text = nullptr,
                             const std::string& folder = "");
inline std::optional<Json> ReadFile(const std::string& path, std::string* error, const std::string& folder) {
    return ReadFile(path, error, nullptr, folder);
}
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

// The same positions for many pointers into one text (a script's thousands of entries): each container on a
// pointer's way is read once, the first time a pointer enters it, and a byte's line and column come from
// tables made once, so locating every entry of a long list costs time in proportion to the text, not to
// the text once per entry. The text must outlive the locator and stay unchanged.
class TextLocator {
  public:
    explicit TextLocator(const std::string& text);
    TextPosition PositionOf(const std::string& pointer);
    TextPosition PositionOfByte(std::size_t byte) const;
    std::string Located(const std::string& file, const std::string& pointer);

  private:
    struct Entries {
        std::vector<std::size_t> items;                       // a list's values, by index
        std::unordered_map<std::string, std::size_t> members; // an object's values, the first of a name
    };
    const Entries& EntriesAt(std::size_t container);
    std::size_t CharactersBefore(std::size_t byte) const;

    const std::string& text_;
    std::size_t root_ = 0;
    std::vector<std::size_t> lineStarts_;
    std::vector<std::size_t> blockCharacters_; // characters before each block of kBlock bytes
    std::unordered_map<std::size_t, Entries> entries_;
};

// What went wrong, in our words, when the JSON library refused a value (a wrong kind read by a loader):
// "expected a number, found a string" rather than the library's own coded text.
std::string Reason(const std::exception& e);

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
