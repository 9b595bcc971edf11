#pragma once
// One tag's entry in the tag index, apart from the index so that the grid over it needs only this.
#include <cstdint>
#include <vector>

namespace kestrin {

class GameObject;

// The objects bearing one tag, and a number that changes whenever that list does: a holder of a copy
// compares the number instead of the list. Numbers come from one counter and never repeat.
struct TagEntry {
    std::vector<GameObject*> objects;
    std::uint64_t version = 0;
};

} // namespace kestrin
