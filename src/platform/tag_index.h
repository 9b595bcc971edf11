#pragma once
// Tags: the declared set, and an index from tag to the active objects bearing it, in creation order, kept up
// to date on activation and tag change, so that a search never scans the scene.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrin {

class GameObject;

class TagIndex {
  public:
    void Declare(const std::vector<std::string>& tags);
    bool IsDeclared(std::string_view tag) const;
    void Add(GameObject& g);
    void Remove(GameObject& g, const std::string& tag);
    void Clear() { index_.clear(); }
    const std::vector<GameObject*>& Find(std::string_view tag) const;
    std::uint64_t searches() const { return searches_; }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> declared_;
    std::unordered_map<std::string, std::vector<GameObject*>, Hash, std::equal_to<>> index_;
    mutable std::uint64_t searches_ = 0;
};

} // namespace kestrin
