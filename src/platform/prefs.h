#pragma once
// The preferences store: a flat, case-sensitive map from text keys to one int, float or text value each.
// Reads come from memory; writes change memory at once and are committed at the end of the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kestrin {

using PrefValue = std::variant<std::int32_t, float, std::string>;

// Where the values live between runs (SQLite in the game, memory in some tests).
class Engine;

class PrefsStorage {
  public:
    virtual ~PrefsStorage() = default;
    // What was read; when the store stopped short, also why, in error (what was read is kept).
    virtual std::unordered_map<std::string, PrefValue> LoadAll(std::string* error) = 0;
    // One transaction: every write and delete of a frame, or none. On failure, why in error, for the player
    // ("attempt to write a readonly database").
    virtual bool Commit(const std::vector<std::pair<std::string, PrefValue>>& writes,
                        const std::vector<std::string>& deletes, std::string* error) = 0;
};

class Prefs {
  public:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The engine's trace hears writes and deletes, its log what could not be read or saved; a store made
    // alone (tests, tools) tells no one.
    Prefs() = default;
    explicit Prefs(Engine& engine) : engine_(&engine) {}

    void Open(std::unique_ptr<PrefsStorage> storage);
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    std::string GetString(std::string_view key, const std::string& def = "") const;
    void SetInt(std::string_view key, int v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, const std::string& v);
    void DeleteKey(std::string_view key);

    // End of frame: the frame's writes in one transaction.
    void Commit();
    bool HasPendingWrites() const { return !dirty_.empty(); }
    // Set while commits fail (a read-only store, a full disk): what went wrong; empty once saving works.
    const std::string& saveProblem() const { return saveProblem_; }
    std::size_t size() const { return values_.size(); }

  private:
    Engine* engine_ = nullptr;
    void Write(std::string_view key, PrefValue v);
    const PrefValue* Find(std::string_view key) const;
    std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>> values_;
    std::unordered_set<std::string, StringHash, std::equal_to<>> dirty_;
    std::unique_ptr<PrefsStorage> storage_;
    std::string saveProblem_;
};

namespace PlayerPrefs {
int GetInt(std::string_view key, int def = 0);
float GetFloat(std::string_view key, float def = 0);
std::string GetString(std::string_view key, const std::string& def = "");
void SetInt(std::string_view key, int v);
void SetFloat(std::string_view key, float v);
void SetString(std::string_view key, const std::string& v);
void DeleteKey(std::string_view key);
} // namespace PlayerPrefs

} // namespace kestrin
