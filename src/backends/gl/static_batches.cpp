/*
 * Merges draw items that stay alike from frame to frame into one vertex and index buffer per cell
 * of the ground plan, so still scenery takes few draws. Update signs each item of a frame with a
 * hash, compares the sorted signatures with the last frame's, moves items out of and into cells,
 * then rebuilds the changed cells and the one table they share. Vertices stay in mesh space and
 * carry a slot; the cell's tableBase plus that slot finds the item's matrix and look. Item indices
 * hold for one frame only, so Update must see a frame before its cells are drawn.
 */
#include "backends/gl/static_batches.h"

#include "backends/gl/gl_assets.h"
#include "backends/gl/gl_colour.h"
#include "platform/fnv.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrin::gl {

namespace {

// The slot is the item's place in its cell, a float because it travels as a vertex attribute.
struct CombinedVertex {
    MeshVertex v;
    float slot;
};

// A negative determinant, as from a scale of (-1, 1, 1), turns the triangles' winding round, so
// such items need a range of their own.
bool Mirrored(const DrawItem& it) { return glm::determinant(glm::mat3(it.model)) < 0; }

} // namespace

// Columns: a floor's rooms lie at about one height, and their floors and ceilings belong with them.
std::tuple<int, int, int> StaticBatches::CellOf(const glm::vec3& c) const {
    // Floor, not a plain cast: a cast would round -0.5 and 0.5 both to 0 and make the cells at the
    // origin twice as wide.
    auto at = [this](float x) { return static_cast<int>(std::floor(x / cellSize_)); };
    return {at(c.x), 0, at(c.z)};
}

bool StaticBatches::Takes(const DrawItem& it) const {
    return pass_ == Pass::Lit ? it.castMode != ShadowCastingMode::ShadowsOnly
                              : it.castMode != ShadowCastingMode::Off;
}

// Everything a cell bakes in about an item: any change makes it another item.
std::uint64_t StaticBatches::Signature(const DrawItem& it) {
    // Each call carries on from the hash so far, so the order of the fields is part of the
    // signature.
    std::uint64_t h = Fnv(&it.mesh.value, sizeof it.mesh.value);
    h = Fnv(&it.model[0][0], sizeof(float) * 16, h);
    h = Fnv(&it.color, sizeof it.color, h);
    h = Fnv(&it.texture.value, sizeof it.texture.value, h);
    h = Fnv(&it.emission, sizeof it.emission, h);
    h = Fnv(&it.emissionFactor, sizeof it.emissionFactor, h);
    auto mode = static_cast<int>(it.castMode);
    h = Fnv(&mode, sizeof mode, h);
    unsigned char receive = it.receiveShadows ? 1 : 0;
    return Fnv(&receive, 1, h);
}

std::uint64_t StaticBatches::RunKey(const DrawItem& it, const GpuAssets& assets) {
    // A texture the assets do not have counts as none. The mesh fills the upper half of the key:
    // mesh 2 with texture 5 gives 0x200000005.
    std::uint64_t texture = assets.Texture(it.texture) ? it.texture.value : 0;
    return (std::uint64_t{it.mesh.value} << 32) | texture;
}

StaticBatches::Seen* StaticBatches::Find(std::uint64_t sig) {
    // Needs seen_ sorted by signature. The pointer holds until seen_ is next resized or swapped.
    auto at = std::lower_bound(seen_.begin(), seen_.end(), sig,
                               [](const Seen& s, std::uint64_t v) { return s.sig < v; });
    return at != seen_.end() && at->sig == sig ? &*at : nullptr;
}

void StaticBatches::Update(const RenderFrame& f, const GpuAssets& assets) {
    // How many items draw each mesh with each texture: a run of many is cheaper instanced.
    runs_.clear();
    for (const DrawItem& it : f.items)
        if (assets.Mesh(it.mesh)) runs_.push_back(RunKey(it, assets));
    std::sort(runs_.begin(), runs_.end());
    seen_.clear();
    for (std::uint32_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& it = f.items[i];
        const GpuMesh* m = assets.Mesh(it.mesh);
        // Without a copy of the mesh's vertices on the CPU there is nothing to combine, so the
        // item stays instanced.
        if (!m || m->vertices.empty() || !Takes(it)) continue;
        std::uint64_t run = RunKey(it, assets);
        // The width of the equal range is the count: in the sorted keys 5, 7, 7, 7, 9 the run 7
        // spans places 1 to 4, three users. An item whose run grows past the limit drops out of
        // seen_ and so leaves its cell below.
        auto users = std::upper_bound(runs_.begin(), runs_.end(), run) -
                     std::lower_bound(runs_.begin(), runs_.end(), run);
        if (static_cast<std::size_t>(users) > kShareLimit) continue;
        seen_.push_back({Signature(it), i, 1, false});
    }
    // The order puts equal signatures side by side, and both the walk against last_ and Find
    // depend on it.
    std::sort(seen_.begin(), seen_.end(), [](const Seen& a, const Seen& b) { return a.sig < b.sig; });
    // Two items alike in everything cannot be told apart from one frame to the next: both stay instanced.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < seen_.size(); ++k) {
        if (kept > 0 && seen_[kept - 1].sig == seen_[k].sig) {
            // The entry stays, marked, so that next frame a lone survivor finds kNone in last_ and
            // starts its count afresh.
            seen_[kept - 1].item = kNone;
            continue;
        }
        seen_[kept++] = seen_[k];
    }
    seen_.resize(kept);
    // Steady: alike in the last frame too.
    for (std::size_t a = 0, b = 0; a < seen_.size(); ++a) {
        // Both lists are sorted, so b never has to go back and the whole comparison is one pass.
        while (b < last_.size() && last_[b].sig < seen_[a].sig)
            ++b;
        if (b < last_.size() && last_[b].sig == seen_[a].sig && last_[b].item != kNone &&
            seen_[a].item != kNone)
            seen_[a].steady = std::min(last_[b].steady + 1, kSteadyFrames);
    }

    // Members gone from the frame leave their cells; steady items not yet in a cell join theirs.
    bool changed = false;
    for (Cell& c : cells_) {
        std::size_t keep = 0;
        for (std::size_t k = 0; k < c.members.size(); ++k) {
            Seen* s = Find(c.members[k]);
            // A member that has gained a twin this frame leaves as well, since neither can be told
            // from the other.
            if (!s || s->item == kNone) {
                c.dirty = true;
                continue;
            }
            s->inCell = true;
            c.members[keep] = c.members[k];
            // The item may sit elsewhere in this frame's list, so its index is renewed even when
            // the cell is not rebuilt. Members keep their order, so the slots baked into the
            // vertices still fit.
            c.items[keep++] = s->item;
        }
        c.members.resize(keep);
        c.items.resize(keep);
    }
    for (Seen& s : seen_) {
        if (s.inCell || s.item == kNone || s.steady < kSteadyFrames) continue;
        const DrawItem& it = f.items[s.item];
        glm::vec3 centre;
        float radius;
        Frustum::Sphere(*assets.Mesh(it.mesh), it.model, centre, radius);
        // A matrix gone wild (not finite, or far off) has no cell: it stays instanced.
        if (!std::isfinite(radius) || !(glm::all(glm::lessThan(glm::abs(centre), glm::vec3(1e6f))))) continue;
        // The test above is written so that NaN fails it too; CellOf therefore casts only finite
        // numbers to int.
        auto key = CellOf(centre);
        auto cell = std::find_if(cells_.begin(), cells_.end(), [&](const Cell& c) { return c.key == key; });
        if (cell == cells_.end()) {
            cells_.emplace_back();
            cell = cells_.end() - 1;
            cell->key = key;
        }
        // An item that finds its cell full stays instanced and tries again next frame.
        if (cell->members.size() >= kCellMembers) continue;
        cell->members.push_back(s.sig);
        cell->items.push_back(s.item);
        cell->dirty = true;
        s.inCell = true;
    }
    // Building waits until all have left or joined, so a cell is built at most once a frame.
    for (Cell& c : cells_) {
        if (!c.dirty) continue;
        changed = true;
        Build(c, f, assets);
    }
    auto empty = std::remove_if(cells_.begin(), cells_.end(), [this](Cell& c) {
        if (!c.members.empty()) return false;
        // Freed here because remove_if may overwrite the dropped cell, and its GL names would be
        // lost with it.
        Free(c);
        return true;
    });
    cells_.erase(empty, cells_.end());
    // After the erase, since a change in one cell's size shifts the table base of the cells behind
    // it.
    if (changed) BuildTable(f);

    merged_.assign(f.items.size(), false);
    for (const Cell& c : cells_)
        for (std::uint32_t i : c.items)
            merged_[i] = true;
    // This frame's sorted list becomes the one to compare with next time; the swap keeps both
    // allocations.
    std::swap(seen_, last_);
}

// The cell's members in one vertex buffer; indices rebased onto it (ES 3.0 has no base-vertex draw): for the
// lit pass in ranges by texture and winding, for the depth pass all in one.
void StaticBatches::Build(Cell& c, const RenderFrame& f, const GpuAssets& assets) {
    c.dirty = false;
    ++rebuilds_;
    // An emptied cell needs no buffers: Update frees and erases it straight after.
    if (c.members.empty()) return;
    std::vector<CombinedVertex> vertices;
    std::vector<std::uint32_t> firstVertex(c.items.size());
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (std::size_t k = 0; k < c.items.size(); ++k) {
        const DrawItem& it = f.items[c.items[k]];
        const GpuMesh& m = *assets.Mesh(it.mesh);
        firstVertex[k] = static_cast<std::uint32_t>(vertices.size());
        for (const MeshVertex& v : m.vertices)
            vertices.push_back({v, static_cast<float>(k)});
        glm::vec3 centre;
        float radius;
        Frustum::Sphere(m, it.model, centre, radius);
        // A box round the members' spheres, then a sphere round the box. Spheres of radius 1 at x
        // = 0 and x = 10 give a centre at x = 5 and a radius of about 6.2.
        lo = glm::min(lo, centre - radius);
        hi = glm::max(hi, centre + radius);
    }
    c.centre = (lo + hi) * 0.5f;
    c.radius = glm::length(hi - lo) * 0.5f;

    std::vector<std::uint32_t> indices;
    // After a mesh of 4 vertices the next one starts at 4, so its index 2 becomes 6.
    auto append = [&](std::uint32_t slot) {
        const GpuMesh& m = *assets.Mesh(f.items[c.items[slot]].mesh);
        for (std::uint32_t i : m.indices)
            indices.push_back(firstVertex[slot] + i);
    };
    c.lit.clear();
    c.shadowCount = 0;
    c.casters = 0;
    if (pass_ == Pass::Lit) {
        struct Lit {
            std::uint32_t texture;
            bool mirrored;
            std::uint32_t slot;
        };
        std::vector<Lit> lit;
        for (std::uint32_t k = 0; k < c.items.size(); ++k) {
            const DrawItem& it = f.items[c.items[k]];
            lit.push_back({assets.Texture(it.texture) ? it.texture.value : 0u, Mirrored(it), k});
        }
        // Sorting brings equal texture and winding together, so each pair opens one range; the
        // slot settles ties and keeps the order fixed.
        std::sort(lit.begin(), lit.end(), [](const Lit& a, const Lit& b) {
            return std::tie(a.texture, a.mirrored, a.slot) < std::tie(b.texture, b.mirrored, b.slot);
        });
        for (const Lit& l : lit) {
            // The range's start is in bytes, as glDrawElements takes it: after 36 indices it is
            // 144.
            if (c.lit.empty() || c.lit.back().texture != l.texture || c.lit.back().mirrored != l.mirrored)
                c.lit.push_back({l.texture, l.mirrored, 0, indices.size() * sizeof(std::uint32_t), 0});
            std::size_t before = indices.size();
            append(l.slot);
            c.lit.back().count += static_cast<GLsizei>(indices.size() - before);
            ++c.lit.back().drawn;
        }
    } else {
        for (std::uint32_t k = 0; k < c.items.size(); ++k)
            append(k);
        c.shadowCount = static_cast<GLsizei>(indices.size());
        c.casters = static_cast<int>(c.items.size());
    }

    if (!c.vao) {
        glGenVertexArrays(1, &c.vao);
        glGenBuffers(1, &c.vbo);
        glGenBuffers(1, &c.ibo);
        glBindVertexArray(c.vao);
        // The mesh's own attributes lead each combined vertex, as in a mesh's buffer.
        auto stride = static_cast<GLsizei>(sizeof(CombinedVertex));
        SetMeshAttributes(c.vbo, c.ibo, stride);
        glEnableVertexAttribArray(kStaticSlotLocation);
        glVertexAttribPointer(kStaticSlotLocation, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(CombinedVertex, slot)));
    } else {
        // A vertex array remembers its index buffer but not the GL_ARRAY_BUFFER binding, so the
        // vertex buffer is bound by hand before the upload.
        glBindVertexArray(c.vao);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(CombinedVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// Every cell's members' matrices and looks, cell after cell, as the instanced passes compute them.
void StaticBatches::BuildTable(const RenderFrame& f) {
    std::size_t entries = 0;
    for (Cell& c : cells_) {
        // Cells of 3 and 5 members get bases 0 and 3, so slot 2 of the second is entry 5. The
        // entries below must follow in the same order.
        c.tableBase = static_cast<int>(entries);
        entries += c.items.size();
    }
    if (entries == 0) return;
    // Rounded up to whole rows, as the upload reads full ones. The depth shader finds entry s at
    // texel (s % 113) * 9 of row s / 113, so this layout and the shaders must change together.
    std::size_t rows = (entries + kStaticTableEntriesPerRow - 1) / kStaticTableEntriesPerRow;
    const std::size_t rowFloats = kStaticTableEntriesPerRow * kStaticTableTexels * 4;
    table_.assign(rows * rowFloats, 0.0f);
    std::size_t e = 0;
    for (const Cell& c : cells_)
        for (std::uint32_t i : c.items) {
            const DrawItem& it = f.items[i];
            // Rows hold whole entries, so one running index reaches every entry without row
            // arithmetic.
            float* p = &table_[e * kStaticTableTexels * 4];
            ++e;
            for (int col = 0; col < 4; ++col)
                for (int r = 0; r < 4; ++r)
                    *p++ = it.model[col][r];
            // The inverse transpose keeps normals square to a surface scaled unevenly: a scale of
            // (2, 1, 1) becomes (0.5, 1, 1). Each column is padded to a full texel.
            glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
            for (int col = 0; col < 3; ++col) {
                for (int r = 0; r < 3; ++r)
                    *p++ = normal[col][r];
                *p++ = 0;
            }
            *p++ = it.color.r, *p++ = it.color.g, *p++ = it.color.b, *p++ = it.color.a;
            // Made linear before the factor scales it; the texel's fourth float carries whether
            // the item receives shadows.
            glm::vec3 em = gl::SrgbToLinear(it.emission) * it.emissionFactor;
            *p++ = em.r, *p++ = em.g, *p++ = em.b, *p++ = it.receiveShadows ? 1.0f : 0.0f;
        }
    if (!tableTexture_) glGenTextures(1, &tableTexture_);
    glBindTexture(GL_TEXTURE_2D, tableTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kStaticTableEntriesPerRow * kStaticTableTexels,
                 static_cast<GLsizei>(rows), 0, GL_RGBA, GL_FLOAT, table_.data());
    // Read texel by texel: a complete texture without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Leaves unit 0 active, so later texture binds do not replace the table.
void StaticBatches::BindTable() const {
    glActiveTexture(GL_TEXTURE0 + kStaticTableUnit);
    glBindTexture(GL_TEXTURE_2D, tableTexture_);
    glActiveTexture(GL_TEXTURE0);
}

void StaticBatches::Free(Cell& c) {
    if (c.vao) glDeleteVertexArrays(1, &c.vao);
    if (c.vbo) glDeleteBuffers(1, &c.vbo);
    if (c.ibo) glDeleteBuffers(1, &c.ibo);
    // Zeroed names make a second Free harmless and have Build make new objects.
    c.vao = c.vbo = c.ibo = 0;
}

void StaticBatches::Shutdown() {
    for (Cell& c : cells_)
        Free(c);
    cells_.clear();
    if (tableTexture_) glDeleteTextures(1, &tableTexture_);
    tableTexture_ = 0;
}

} // namespace kestrin::gl
