/*
 * Turns a triangle soup into a single-tile Detour navigation mesh, or rebuilds such a mesh from
 * stored tile bytes. A bake first validates settings and geometry, then runs the Recast stages in
 * a fixed order: voxels, filtered spans, compact field, regions, contours, polygons and height
 * detail. Each stage reads the result of earlier ones, and the last two feed Detour's tile
 * builder. A failure at any stage returns null with a message in the caller's error string, while
 * the smart pointers release what was built so far.
 */
#include "backends/detour/nav_build.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

namespace kestrin::detour::detail {
namespace {

// One tile keeps the mesh simple; past this many cells the bake would take too much memory on a phone.
constexpr long long kMaxCells = 4096LL * 4096LL;

// Recast reports failures through its context; keep the first error for the caller.
class BuildContext : public rcContext {
  public:
    // Passing true turns logging on; with it off, doLog would not be called and firstError would
    // stay empty.
    BuildContext() : rcContext(true) {}
    std::string firstError;

  protected:
    // Later errors are often consequences of the first, so they are dropped. A negative length is
    // clamped to 0, since converting it to size_t would ask for a huge string.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty())
            firstError.assign(msg, std::size_t(std::max(len, 0)));
    }
};

// Recast objects must go back through their own free functions. Naming the function as a template
// argument keeps the deleter stateless and lets every early return in the bake clean up by itself.
template <typename T, void (*Free)(T*)> struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using Compact =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using Detail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Checks the fields in table order and reports the first bad one by name and value. A cellSize of
// 0 is refused because the bake divides by it, while an agentRadius of 0 is accepted and simply
// means no erosion.
bool CheckSettings(const NavBuildSettings& s, std::string& error) {
    struct Field {
        const char* name;
        float value;
        float min;
        bool minExclusive;
    };
    const Field fields[] = {
        {"cellSize", s.cellSize, 0, true},       {"cellHeight", s.cellHeight, 0, true},
        {"agentHeight", s.agentHeight, 0, true}, {"agentRadius", s.agentRadius, 0, false},
        {"agentClimb", s.agentClimb, 0, false},  {"agentSlope", s.agentSlope, 0, false},
    };
    for (const Field& f : fields) {
        // The isfinite test is needed as well as the comparisons, because NaN compares false with
        // everything and would pass them.
        if (!std::isfinite(f.value) || f.value < f.min || (f.minExclusive && f.value == f.min)) {
            error = std::string("navigation bake: ") + f.name + " " + std::to_string(f.value) +
                    " must be a " + (f.minExclusive ? "positive" : "non-negative") + " number";
            return false;
        }
    }
    if (s.agentSlope >= 90) {
        error = "navigation bake: agentSlope " + std::to_string(s.agentSlope) + " must be below 90 degrees";
        return false;
    }
    return true;
}

// Proves what the bake relies on: whole triangles, finite positions and indices within range. An
// empty vertex list is refused too, since the first index is then already past the end, so the
// bake may take the address of vertex 0.
bool CheckGeometry(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                   std::string& error) {
    if (indices.empty() || indices.size() % 3 != 0) {
        error =
            "navigation bake: " + std::to_string(indices.size()) + " indices; needs a positive multiple of 3";
        return false;
    }
    // Recast counts in int and reaches a vertex at three times its index, hence the division by 3.
    // With each index below the vertex count, this also makes the later copy of the indices to int
    // lossless.
    if (vertices.size() > std::size_t(std::numeric_limits<int>::max() / 3) ||
        indices.size() > std::size_t(std::numeric_limits<int>::max())) {
        error = "navigation bake: too many triangles for one mesh";
        return false;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "navigation bake: vertex " + std::to_string(i) + " is not finite";
            return false;
        }
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size()) {
            error = "navigation bake: index " + std::to_string(i) + " is " + std::to_string(indices[i]) +
                    ", past the " + std::to_string(vertices.size()) + " vertices";
            return false;
        }
    }
    return true;
}

// Names the stage, and adds Recast's own message when it logged one.
std::string Failed(const char* stage, const BuildContext& ctx) {
    return std::string("navigation bake: ") + stage + " failed" +
           (ctx.firstError.empty() ? std::string() : ": " + ctx.firstError);
}

} // namespace

// The cheap settings check runs first, and the geometry is scanned only if it passes. The error
// string is written only on failure.
bool CheckInput(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                const NavBuildSettings& s, std::string& error) {
    return CheckSettings(s, error) && CheckGeometry(vertices, indices, error);
}

// The mesh over a copy of tile data; null when Detour refuses the data (a damaged cache entry).
NavMeshPtr MeshFromData(const std::vector<unsigned char>& bytes) {
    // Detour takes the size as an int, so larger buffers are refused before the cast below.
    if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max())) return nullptr;
    // DT_TILE_FREE_DATA makes the mesh release this block with dtFree, so it has to come from
    // dtAlloc and cannot be the caller's vector.
    auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, bytes.data(), bytes.size());
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, int(bytes.size()), DT_TILE_FREE_DATA))) {
        dtFree(data);
        return nullptr;
    }
    return mesh;
}

NavMeshPtr BakeNavMesh(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBuildSettings& s, std::string& error) {
    if (!CheckInput(vertices, indices, s, error)) return nullptr;

    const float* verts = &vertices[0].x;
    const int nv = int(vertices.size());
    const std::vector<int> tris(indices.begin(), indices.end());
    const int nt = int(tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Sizes become whole cells, rounded against the agent: height and radius up, climb down. With
    // both cell sizes 0.25, a height of 1.8 is 7.2 and becomes 8, a climb of 0.4 is 1.6 and
    // becomes 1, and a radius of 0.6 is 2.4 and becomes 3. Recast needs a height of at least 3
    // cells.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    // Twelve world units in cells, 48 at cellSize 0.25. Cells larger than 12 units give 0, which
    // turns edge splitting off.
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are counted in cells, so they scale with cellSize: at 0.25, isolated regions
    // under 64 cells (4 square units) are dropped, and those under 400 cells (25 square units) are
    // merged into neighbours where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's tile builder accepts no more than 6 vertices per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    // Recast fails on a grid with no width (geometry in one vertical plane); a cell of margin keeps it valid.
    for (int axis : {0, 2}) {
        cfg.bmin[axis] -= cfg.cs;
        cfg.bmax[axis] += cfg.cs;
    }
    // Repeats the rounding of rcCalcGridSize in 64 bits, so that the product is tested before any
    // int grid size is made. A level 1000 units square, margin included, is 4002 cells a side at
    // cellSize 0.25 and passes the limit of 16,777,216; at 0.2 it is 5002 a side and is refused.
    long long width = (long long)((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs + 0.5f);
    long long depth = (long long)((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs + 0.5f);
    if (width * depth > kMaxCells) {
        error = "navigation bake: the level is " + std::to_string(width) + " by " + std::to_string(depth) +
                " cells at cellSize " + std::to_string(cfg.cs) + "; raise cellSize";
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    BuildContext ctx;
    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = Failed("heightfield", ctx);
        return nullptr;
    }
    // Zero is Recast's unwalkable area. Only triangles that face up within the slope limit are
    // marked; the others are still rasterised, so walls and ceilings block.
    std::vector<unsigned char> areas(std::size_t(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb)) {
        error = Failed("rasterising", ctx);
        return nullptr;
    }
    // This filter makes low steps walkable again and would undo the ledge filter, so it has to run
    // before it. The last one removes spans without headroom for the agent.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Compact chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = Failed("compacting", ctx);
        return nullptr;
    }
    // The compact field holds its own copy of the spans, so the voxels can be freed before the
    // later stages allocate.
    solid.reset();
    // Erosion comes first, so that regions already keep the agent's radius from walls and edges,
    // and the region pass needs the distance field. The border size is 0 because a single tile has
    // no neighbours to match.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = Failed("regions", ctx);
        return nullptr;
    }
    Contours cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = Failed("contours", ctx);
        return nullptr;
    }
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = Failed("polygons", ctx);
        return nullptr;
    }
    // Heights are sampled from the compact field, which therefore has to live until here.
    Detail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = Failed("detail mesh", ctx);
        return nullptr;
    }
    // Tested before the tile builder, which also refuses an empty mesh but would lead to the
    // message about too many vertices.
    if (pmesh->npolys == 0) {
        error = "navigation bake: nothing walkable came out (" + std::to_string(nt) +
                " triangles; are floors facing up and wide enough for agentRadius " +
                std::to_string(s.agentRadius) + "?)";
        return nullptr;
    }
    // Detour's default filter tests these flags, and a polygon with flag 0 never passes it.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    // These pointers are borrowed: the tile builder copies from them, so both meshes must outlive
    // that call. Agent sizes are given in world units, not in the rounded cell counts.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    // Polygon vertices are stored as cell offsets from this corner, so the bounds must come from
    // the same mesh.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    // Detour refuses 65,535 or more vertices, as it indexes them with 16 bits. On failure there is
    // no data to free.
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "navigation bake: the polygons do not fit one mesh tile (" + std::to_string(pmesh->nverts) +
                " vertices); raise cellSize";
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    // The mesh owns the data only once init succeeds.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "navigation bake: the mesh could not be set up";
        return nullptr;
    }
    return mesh;
}

} // namespace kestrin::detour::detail
