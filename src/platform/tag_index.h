#pragma once
// Tags: the declared set, and an index from tag to the active objects bearing it, in creation order, kept up
// to date on activation and tag change, so that a search never scans the scene.
#include "platform/tag_entry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrin {

class TagGrid;

class TagIndex {
  public:
    using Entry = TagEntry;

    void Declare(const std::vector<std::string>& tags);
    bool IsDeclared(std::string_view tag) const;
    void Add(GameObject& g);
    void Remove(GameObject& g, const std::string& tag);
    // Empties every list (keeping their storage for the next scene).
    void Clear();
    const std::vector<GameObject*>& Find(std::string_view tag) const { return FindEntry(tag).objects; }
    // An undeclared or unused tag gives an empty entry of version 0.
    const Entry& FindEntry(std::string_view tag) const;
    // A tag's entry found once and kept by the searcher: a later search with the same tag takes it without
    // hashing the name (entries live as long as the index).
    struct Key {
        std::string tag;
        const Entry* entry = nullptr;
    };
    const Entry& FindEntry(std::string_view tag, Key& key) const;
    std::uint64_t searches() const { return searches_; }
    // The positions of an entry's objects, for searches by distance; one grid per entry, brought up to date
    // by TagGrid::Update at each use.
    TagGrid& Grid(const Entry& entry) const;

    TagIndex();
    ~TagIndex();
    TagIndex(const TagIndex&) = delete;
    TagIndex& operator=(const TagIndex&) = delete;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> declared_;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> index_;
    std::uint64_t nextVersion_ = 1;
    mutable std::uint64_t searches_ = 0;
    mutable std::unordered_map<const Entry*, std::unique_ptr<TagGrid>> grids_;
};

} // namespace kestrin
