/*
 * Buckets one tag's objects into square cells on the ground plane and answers distance searches
 * from those buckets. Update reads the positions and picks the cheapest repair: none, listing the
 * cells again, or a new layout. Layout chooses the origin, cell size and counts, and Sort then
 * packs the list indices of each cell into one array. The searches are const and use what Update
 * last stored, so Update must come first.
 */
#include "platform/tag_grid.h"

#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin {

namespace {
constexpr int kMaxSide = 1024;
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void TagGrid::Update(const TagEntry& entry) {
    // Taken before any position is read, so a later move leaves the clocks different and is looked
    // at in the next call.
    const std::uint64_t clock = Transform::WatchedClock();
    if (&entry != entry_ || entry.version != version_ || entry.objects.size() != objects_.size()) {
        entry_ = &entry;
        version_ = entry.version;
        clock_ = clock;
        objects_.resize(entry.objects.size());
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            Item& it = objects_[i];
            it.object = entry.objects[i];
            it.transform = &it.object->transform();
            it.transform->Watch();
            // The stamp is read before the position, as in the loop below: a change after it shows
            // up as a new stamp.
            it.stamp = it.transform->poseStamp();
            it.position = it.transform->position();
            it.finite = Finite(it.position);
        }
        Layout();
        return;
    }
    if (clock == clock_) return;
    clock_ = clock;
    bool moved = false;
    for (Item& it : objects_) {
        const std::uint64_t s = it.transform->poseStamp();
        if (s == it.stamp) continue;
        it.stamp = s;
        const Vector3 p = it.transform->position();
        // A new stamp need not mean a new place; an unchanged position costs nothing more.
        if (p == it.position) continue;
        const bool wasInside = it.finite && it.position.x >= x0_ && it.position.x < x1_ &&
                               it.position.z >= z0_ && it.position.z < z1_;
        it.position = p;
        it.finite = Finite(p);
        const bool inside = it.finite && p.x >= x0_ && p.x < x1_ && p.z >= z0_ && p.z < z1_;
        // Counts crossings of the border only. Adding the largest size_t wraps around and takes
        // one away: 3 becomes 2.
        if (wasInside != inside) outside_ += inside ? std::size_t(-1) : 1;
        // A position that is not finite has no cell, so the lists are built again without it.
        if (!it.finite) {
            moved = true;
            continue;
        }
        const std::uint32_t c = CellOf(p);
        if (c != it.cell) it.cell = c, moved = true;
    }
    // Objects beyond the cells sit in the edge ones, which stays correct but grows slow: a new spread then.
    if (outside_ * 8 > objects_.size())
        Layout();
    else if (moved)
        Sort();
}

void TagGrid::Layout() {
    float lx = std::numeric_limits<float>::infinity(), hx = -lx, lz = lx, hz = -lx;
    std::size_t n = 0;
    for (const Item& it : objects_) {
        if (!it.finite) continue;
        lx = std::min(lx, it.position.x), hx = std::max(hx, it.position.x);
        lz = std::min(lz, it.position.z), hz = std::max(hz, it.position.z);
        ++n;
    }
    // Objects without a finite position start the count and Update adds those that wander off. Of
    // 100 objects, 12 outside (96) keep the layout, 13 (104) bring a new one.
    outside_ = objects_.size() - n;
    if (n == 0) {
        // No cells, and the far corner on the near one, so no position counts as inside. When an
        // object becomes finite, outside_ still equals the whole count and Update lays out again.
        nx_ = nz_ = 0;
        x1_ = x0_, z1_ = z0_;
        Sort();
        return;
    }
    // About two objects a cell; a spread that overflows a float gets one cell a side.
    const double w = static_cast<double>(hx) - lx, h = static_cast<double>(hz) - lz;
    // For 200 objects over 100 by 50, 5000 / 100 gives cells of about 7.07, so 15 by 8. Objects in
    // a line have no area, so the longer side stands in, as if the line were 1 wide: a length of
    // 100 gives cells of 1.
    double cell = std::sqrt(std::max(w * h, std::max(w, h)) / (static_cast<double>(n) / 2.0));
    // Objects all on one spot give 0 here; a size of 1 puts them in a single cell.
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    cell = std::max({cell, w / (kMaxSide - 1), h / (kMaxSide - 1), 1e-3});
    x0_ = lx;
    z0_ = lz;
    cell_ = static_cast<float>(cell);
    inverseCell_ = 1.0f / cell_;
    nx_ = std::clamp(static_cast<int>(w / cell) + 1, 1, kMaxSide);
    nz_ = std::clamp(static_cast<int>(h / cell) + 1, 1, kMaxSide);
    x1_ = x0_ + static_cast<float>(nx_) * cell_;
    z1_ = z0_ + static_cast<float>(nz_) * cell_;
    // CellOf needs the origin, scale and counts set above, and Sort needs the cells set here, so
    // the order matters.
    for (Item& it : objects_)
        if (it.finite) it.cell = CellOf(it.position);
    Sort();
}

// A counting sort in time linear in cells and objects, giving one contiguous run of indices per
// cell. It relies on the cell of every finite object being below nx_ * nz_.
void TagGrid::Sort() {
    ++rebuilds_;
    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_);
    // Room to spare, so that a crowd spreading out over the frames does not allocate in each new layout.
    if (cellStart_.capacity() < cells + 1) {
        cellStart_.reserve(2 * (cells + 1));
        fill_.reserve(2 * (cells + 1));
    }
    if (cellItems_.capacity() < objects_.size()) cellItems_.reserve(objects_.size());
    cellStart_.assign(cells + 1, 0);
    if (cells == 0) {
        cellItems_.clear();
        return;
    }
    // Counts go one place up, so that the running sum turns them into starts. Objects 0, 1, 2 in
    // cells 2, 0, 2 of three give 0 1 0 2, then 0 1 1 3, and the items 1 0 2.
    std::size_t n = 0;
    for (const Item& it : objects_)
        if (it.finite) ++cellStart_[it.cell + 1], ++n;
    for (std::size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    cellItems_.resize(n);
    // Write positions are a copy, since the searches need the starts unchanged.
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (std::uint32_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].finite) cellItems_[fill_[objects_[i].cell]++] = i;
}

// Cells by truncation of the offset from the first corner, held within the grid: the same function places
// objects and bounds searches, so the two always agree.
int TagGrid::CellX(float x) const {
    const float c = (x - x0_) * inverseCell_;
    // Written this way round, the test also sends NaN to cell 0.
    if (!(c > 0)) return 0;
    // Compared as floats before the cast, because a value too large for an int must not be
    // converted.
    return c >= static_cast<float>(nx_ - 1) ? nx_ - 1 : static_cast<int>(c);
}

int TagGrid::CellZ(float z) const {
    const float c = (z - z0_) * inverseCell_;
    if (!(c > 0)) return 0;
    return c >= static_cast<float>(nz_ - 1) ? nz_ - 1 : static_cast<int>(c);
}

std::uint32_t TagGrid::CellOf(const Vector3& p) const {
    return static_cast<std::uint32_t>(CellZ(p.z)) * static_cast<std::uint32_t>(nx_) +
           static_cast<std::uint32_t>(CellX(p.x));
}

// Visits square rings of cells outwards from p's cell and stops once no further ring can hold
// anything closer.
int TagGrid::Nearest(const Vector3& p, float& bestSqr) const {
    bestSqr = std::numeric_limits<float>::infinity();
    int best = -1;
    // When p is not finite no distance is below infinity, so the scan ends with -1.
    if (nx_ == 0 || !Finite(p)) {
        // No cells to narrow by (or no place to measure from): every object in list order, as a plain scan.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const float d2 = SqrMagnitude(objects_[i].position - p);
            if (d2 < bestSqr) bestSqr = d2, best = static_cast<int>(i);
        }
        return best;
    }
    const int cx = CellX(p.x), cz = CellZ(p.z);
    auto visit = [&](int x, int z) {
        const std::size_t c = static_cast<std::size_t>(z) * nx_ + x;
        for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
            const std::uint32_t i = cellItems_[k];
            const float d2 = SqrMagnitude(objects_[i].position - p);
            // Rings do not follow list order, so a tie goes to the lower index explicitly. The
            // test on best keeps a distance that overflowed to infinity from counting as a find.
            if (d2 < bestSqr || (d2 == bestSqr && best >= 0 && static_cast<int>(i) < best))
                bestSqr = d2, best = static_cast<int>(i);
        }
    };
    for (int k = 0;; ++k) {
        // Ring k: the cells k steps from p's cell. Any object in it lies beyond one of the four lines that
        // bound the rings inside; the nearest of those lines bounds how close it can be.
        const bool left = cx - k >= 0, right = cx + k < nx_, down = cz - k >= 0, up = cz + k < nz_;
        // The ring lies wholly off the grid, so every cell has been visited.
        if (!left && !right && !down && !up) break;
        if (k > 0 && best >= 0) {
            // With cells of 2 from 0 and p.x at 5, the side lines of ring 1 are 1 away and those
            // of ring 2 are 3 away. A best squared distance of 4 still needs ring 1 but not ring
            // 2, if the z lines are no nearer. Height can only add distance, and an object past
            // the grid sits in an edge cell, still beyond the line.
            double bound = std::numeric_limits<double>::infinity();
            const double px = p.x, pz = p.z;
            if (left)
                bound = std::min(bound, std::max(0.0, px - (x0_ + static_cast<double>(cx - k + 1) * cell_)));
            if (right)
                bound = std::min(bound, std::max(0.0, (x0_ + static_cast<double>(cx + k) * cell_) - px));
            if (down)
                bound = std::min(bound, std::max(0.0, pz - (z0_ + static_cast<double>(cz - k + 1) * cell_)));
            if (up) bound = std::min(bound, std::max(0.0, (z0_ + static_cast<double>(cz + k) * cell_) - pz));
            // With room for the rounding of the cells' float placement and of the distances measured.
            bound -= 1e-5 * (std::abs(px - x0_) + std::abs(pz - z0_) + cell_ * (k + 1.0)) + 1e-6;
            // The allowance can push the bound below zero, and its square would then wrongly look
            // far; hence the first test. Later rings lie further out, so the search can end here.
            if (bound > 0 && bound * bound > static_cast<double>(bestSqr) * (1 + 1e-5) + 1e-6) break;
        }
        if (k == 0) {
            visit(cx, cz);
            continue;
        }
        const int xa = std::max(cx - k, 0), xb = std::min(cx + k, nx_ - 1);
        // The rows above and below take the corners, so the side columns stop one short and no
        // cell is visited twice.
        const int za = std::max(cz - k + 1, 0), zb = std::min(cz + k - 1, nz_ - 1);
        if (down)
            for (int x = xa; x <= xb; ++x)
                visit(x, cz - k);
        if (up)
            for (int x = xa; x <= xb; ++x)
                visit(x, cz + k);
        if (left)
            for (int z = za; z <= zb; ++z)
                visit(cx - k, z);
        if (right)
            for (int z = za; z <= zb; ++z)
                visit(cx + k, z);
    }
    return best;
}

void TagGrid::Near(const Vector3& p, float radius, std::vector<std::uint32_t>& out) const {
    out.clear();
    // Nothing lies strictly within a radius of zero or less; the negated test catches NaN too.
    if (nx_ == 0 || !(radius > 0)) return;
    // No range of cells can be worked out, so every finite object is a candidate, already in
    // increasing order.
    if (!Finite(p) || !std::isfinite(radius)) {
        for (std::uint32_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].finite) out.push_back(i);
        return;
    }
    // Slightly wider, so that rounding in the cell placement loses nobody at the rim: 10 becomes
    // 10.011.
    const float r = radius * 1.001f + 1e-3f;
    // Ends past the grid fall on the edge cells, which is where objects standing beyond it are
    // listed.
    const int xa = CellX(p.x - r), xb = CellX(p.x + r), za = CellZ(p.z - r), zb = CellZ(p.z + r);
    for (int z = za; z <= zb; ++z)
        for (int x = xa; x <= xb; ++x) {
            const std::size_t c = static_cast<std::size_t>(z) * nx_ + x;
            out.insert(out.end(), cellItems_.begin() + cellStart_[c], cellItems_.begin() + cellStart_[c + 1]);
        }
    // Each cell's run is ascending but the runs are joined cell by cell, so the whole needs
    // sorting.
    std::sort(out.begin(), out.end());
}

} // namespace kestrin
