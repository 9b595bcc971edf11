/*
 * Keeps one list of objects per tag, sorted by creation serial, and gives it a fresh number from a
 * shared counter on each change. Searches return references to the entries, which are emptied but
 * not erased, so keys and grids can hold their addresses.
 */
#include "platform/tag_index.h"

#include "platform/object.h"
#include "platform/tag_grid.h"

#include <algorithm>

namespace kestrin {

namespace {
// Shared answer for a miss, recognised by its address. Its version 0 is never given to a real
// change, as the counter starts at 1.
const TagIndex::Entry kNoObjects;
bool BySerial(const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); }
} // namespace

TagIndex::TagIndex() = default;
TagIndex::~TagIndex() = default;

// Made on first request and not brought up to date here.
TagGrid& TagIndex::Grid(const Entry& entry) const {
    std::unique_ptr<TagGrid>& g = grids_[&entry];
    if (!g) g = std::make_unique<TagGrid>();
    return *g;
}

void TagIndex::Declare(const std::vector<std::string>& tags) {
    for (auto& t : tags)
        declared_.insert(t);
    // Even a call without tags leaves the set non-empty, which switches the checking of names on.
    declared_.insert("Untagged");
}

// With nothing declared, every tag is accepted.
bool TagIndex::IsDeclared(std::string_view tag) const { return declared_.empty() || declared_.contains(tag); }

void TagIndex::Add(GameObject& g) {
    auto it = index_.find(g.tag());
    if (it == index_.end()) it = index_.emplace(g.tag(), Entry{}).first;
    auto& list = it->second.objects;
    // Objects mostly arrive in creation order: append without a search.
    if (list.empty() || list.back()->serial() < g.serial()) {
        list.push_back(&g);
        it->second.version = nextVersion_++;
        return;
    }
    // With serials 3, 5, 9, a 7 goes in before the 9; adding the 5 again finds itself and keeps
    // the version.
    auto pos = std::lower_bound(list.begin(), list.end(), &g, BySerial);
    if (pos == list.end() || *pos != &g) {
        list.insert(pos, &g);
        it->second.version = nextVersion_++;
    }
}

void TagIndex::Clear() {
    for (auto& [tag, e] : index_) {
        // A list already empty keeps its version, since copies of it still match.
        if (e.objects.empty()) continue;
        e.objects.clear();
        e.version = nextVersion_++;
    }
}

// The tag is passed in, so an object can leave a list that its current tag no longer names. An
// object not listed changes nothing.
void TagIndex::Remove(GameObject& g, const std::string& tag) {
    auto f = index_.find(tag);
    if (f == index_.end()) return;
    auto& list = f->second.objects;
    auto pos = std::lower_bound(list.begin(), list.end(), &g, BySerial);
    if (pos != list.end() && *pos == &g) {
        list.erase(pos);
        f->second.version = nextVersion_++;
    }
}

const TagIndex::Entry& TagIndex::FindEntry(std::string_view tag, Key& key) const {
    // The name is compared too, as one key may be used with different tags.
    if (key.entry && key.tag == tag) {
        ++searches_;
        return *key.entry;
    }
    const Entry& e = FindEntry(tag);
    // Only a real entry is kept: an unused tag may get one later.
    if (&e != &kNoObjects) {
        key.entry = &e;
        key.tag.assign(tag);
    }
    return e;
}

const TagIndex::Entry& TagIndex::FindEntry(std::string_view tag) const {
    ++searches_;
    if (!declared_.empty() && !declared_.contains(tag)) return kNoObjects;
    auto f = index_.find(tag);
    return f == index_.end() ? kNoObjects : f->second;
}

} // namespace kestrin
