#pragma once
// Where the objects bearing one tag stand, bucketed on the ground plane (x, z), for components that search
// them by distance every frame: the nearest one, or those within a radius, without reading every object per
// searcher. One grid serves every searcher of a tag; it is checked against the tag's list and the objects'
// transforms at each use, so a search always sees the objects where they stand at that moment.
#include "platform/tag_entry.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace kestrin {

class Transform;

class TagGrid {
  public:
    // Brings the grid up to `entry`'s objects and their current positions: nothing to do while no watched
    // transform moved (the grid watches its objects'), a check of each object's change stamp when one did, a
    // new grid when the list changed.
    void Update(const TagEntry& entry);

    std::size_t size() const { return objects_.size(); }
    // The i-th object of the entry's list and its world position as the grid read it (current after Update).
    GameObject* object(std::size_t i) const { return objects_[i].object; }
    const Vector3& position(std::size_t i) const { return objects_[i].position; }

    // The list index of the object nearest to `p` by squared distance (the first in list order among equal
    // ones), or -1 when no object has a finite squared distance; `bestSqr` gets that distance.
    int Nearest(const Vector3& p, float& bestSqr) const;
    // The list indices of every object that may lie strictly within `radius` of `p` (a superset, found on the
    // ground plane: the caller measures each), in increasing order.
    void Near(const Vector3& p, float radius, std::vector<std::uint32_t>& out) const;

    // How many times the objects' cells were listed again (for tests).
    std::uint64_t rebuilds() const { return rebuilds_; }

  private:
    struct Item {
        GameObject* object = nullptr;
        Transform* transform = nullptr;
        std::uint64_t stamp = 0; // the pose stamp when the position was read
        Vector3 position{0};
        std::uint32_t cell = 0;
        bool finite = false;
    };
    // Chooses the cells for the objects' spread; Sort then lists each cell's objects.
    void Layout();
    void Sort();
    int CellX(float x) const;
    int CellZ(float z) const;
    std::uint32_t CellOf(const Vector3& p) const;

    const TagEntry* entry_ = nullptr;
    std::uint64_t version_ = 0;
    std::uint64_t clock_ = 0; // the watched transforms' clock when the positions were last checked
    std::vector<Item> objects_;
    // Cells in rows of z, then x: cellStart_[c] .. cellStart_[c + 1] in cellItems_ (list indices, ascending).
    float x0_ = 0, z0_ = 0, cell_ = 1, inverseCell_ = 1;
    int nx_ = 0, nz_ = 0;
    float x1_ = 0, z1_ = 0;   // the far corner of the cells: an object beyond sits in an edge cell
    std::size_t outside_ = 0; // objects standing beyond the cells (or not finite) since the layout
    std::vector<std::uint32_t> cellStart_, cellItems_, fill_;
    std::uint64_t rebuilds_ = 0;
};

} // namespace kestrin
