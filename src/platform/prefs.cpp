/*
 * Keeps preference values in memory and carries changes to a PrefsStorage in batches. Setters and
 * DeleteKey change values_ and note only the key's name in dirty_; Commit then looks each noted
 * key up in values_ to tell a write from a delete. A failed Commit leaves dirty_ as it was, so the
 * next call sends the same keys again along with newer ones. The engine pointer may be null and
 * serves only traces and warnings. The PlayerPrefs functions forward to the store owned by the
 * running Engine.
 */
#include "platform/prefs.h"

#include "platform/engine.h"

namespace kestrin {

// Starts over from the given storage: values in memory and changes not yet committed are dropped.
// With null storage the store begins empty and lives in memory only.
void Prefs::Open(std::unique_ptr<PrefsStorage> storage) {
    storage_ = std::move(storage);
    values_.clear();
    dirty_.clear();
    if (!storage_) return;
    std::string why;
    for (auto& [k, v] : storage_->LoadAll(&why))
        values_.emplace(k, std::move(v));
    if (!why.empty())
        if (auto* e = engine_)
            e->LogWarning("preferences could not all be read (" + why +
                          "): those not read start from their defaults in this run");
}

// The pointer leads into values_, so it holds only until that key is deleted or Open clears the
// map.
const PrefValue* Prefs::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// A key read with another kind than it holds reads as the default.
int Prefs::GetInt(std::string_view key, int def) const {
    auto* v = Find(key);
    return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : def;
}

float Prefs::GetFloat(std::string_view key, float def) const {
    auto* v = Find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}

std::string Prefs::GetString(std::string_view key, const std::string& def) const {
    auto* v = Find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}

// Replaces the kind along with the value: after SetFloat on a key that held an int, GetInt returns
// its default. The key is marked dirty even when the value is unchanged.
void Prefs::Write(std::string_view key, PrefValue v) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), PrefValue{}).first;
    it->second = std::move(v);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void Prefs::SetInt(std::string_view key, int v) {
    Write(key, static_cast<std::int32_t>(v));
    if (auto* e = engine_; e && e->tracing())
        e->Emit("pref_write", {{"key", std::string(key)}, {"value", std::to_string(v)}});
}

void Prefs::SetFloat(std::string_view key, float v) {
    Write(key, v);
    if (auto* e = engine_; e && e->tracing())
        e->Emit("pref_write", {{"key", std::string(key)}, {"value", FormatFloat(v)}});
}

void Prefs::SetString(std::string_view key, const std::string& v) {
    Write(key, v);
    if (auto* e = engine_; e && e->tracing())
        e->Emit("pref_write", {{"key", std::string(key)}, {"value", v}});
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    // Marked even when the key is not in memory, since the storage may still hold an entry that
    // LoadAll could not read.
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
    if (auto* e = engine_; e && e->tracing()) e->Emit("pref_delete", {{"key", std::string(key)}});
}

void Prefs::Commit() {
    if (dirty_.empty()) return;
    if (!storage_) {
        dirty_.clear();
        return;
    }
    std::vector<std::pair<std::string, PrefValue>> writes;
    std::vector<std::string> deletes;
    // Only the final state of a key is sent: SetInt("a", 1), SetInt("a", 2) and DeleteKey("b")
    // give one write, a = 2, and one delete, b.
    for (auto& k : dirty_) {
        auto it = values_.find(k);
        if (it == values_.end())
            deletes.push_back(k);
        else
            writes.emplace_back(k, it->second);
    }
    std::string why;
    if (storage_->Commit(writes, deletes, &why)) {
        dirty_.clear();
        if (!saveProblem_.empty()) {
            saveProblem_.clear();
            if (auto* e = engine_) e->LogWarning("preferences are being saved again");
        }
        return;
    }
    // Kept dirty: the next frame tries again, quietly; nothing is lost from memory. The player is told once;
    // the trace has each frame whose writes did not reach the file, so that nothing reads as saved.
    if (why.empty()) why = "the store refused the write";
    auto* e = engine_;
    if (e && e->tracing()) e->Emit("prefs_not_saved", {{"reason", why}});
    if (!saveProblem_.empty()) return;
    // The fallback text above keeps this non-empty; an empty saveProblem_ means saving works, and
    // the warning would then repeat on every failed commit.
    saveProblem_ = why;
    if (e)
        e->LogWarning("preferences could not be saved (" + saveProblem_ +
                      "): progress is kept only in memory for now; saving is retried every frame");
}

namespace PlayerPrefs {
int GetInt(std::string_view key, int def) { return Engine::Get().prefs().GetInt(key, def); }
float GetFloat(std::string_view key, float def) { return Engine::Get().prefs().GetFloat(key, def); }
std::string GetString(std::string_view key, const std::string& def) {
    return Engine::Get().prefs().GetString(key, def);
}
void SetInt(std::string_view key, int v) { Engine::Get().prefs().SetInt(key, v); }
void SetFloat(std::string_view key, float v) { Engine::Get().prefs().SetFloat(key, v); }
void SetString(std::string_view key, const std::string& v) { Engine::Get().prefs().SetString(key, v); }
void DeleteKey(std::string_view key) { Engine::Get().prefs().DeleteKey(key); }
} // namespace PlayerPrefs

} // namespace kestrin
