#pragma once
// Items that stand still, drawn from combined buffers. An item whose mesh, matrix and look have stayed the
// same for a few frames joins the combined buffer of its spatial cell; each cell then costs one depth draw
// in the shadow pass or one lit draw per texture and winding, instead of a draw per item. The vertices keep
// their own mesh's coordinates and name their item's slot in a table of matrices and looks, so the shaders do
// the very same arithmetic as for an instanced item and the picture does not change. An item that moves, or
// changes its look, or is not in the frame at all (disabled, destroyed) leaves its cell in that same frame:
// only that cell is built again.
#include "backends/gl/gl_renderer.h"
#include "backends/gl/gl_scene.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

namespace kestrin::gl {

// The table's texture unit, apart from those the passes' own textures use.
inline constexpr int kStaticTableUnit = 3;
// The per-vertex slot attribute of a combined buffer.
inline constexpr int kStaticSlotLocation = 12;
// A table entry: the model matrix's four columns, the normal matrix's three, the colour and the emission.
inline constexpr int kStaticTableTexels = 9;
inline constexpr int kStaticTableEntriesPerRow = 113; // 1017 texels: within every ES 3.0 texture's size
// The shaders spell these two out as 9 and 113.
static_assert(kStaticTableTexels == 9 && kStaticTableEntriesPerRow == 113);

// One set of cells for one pass: the lit pass's (its draws split by texture and winding, small cells whose
// bounds choose lights) or the shadow pass's (depth only, so any order and larger cells will do).
class StaticBatches {
  public:
    enum class Pass { Lit, Shadow };
    // Cell edges in metres: a room or two for the lit pass, so a cell's bounds still cull and choose lights
    // (the Facility's frame draws about 75 times at 16 m, over 80 at 12 m); twice that for the depth pass,
    // which only culls.
    static constexpr float kLitCellSize = 16, kShadowCellSize = 32;
    explicit StaticBatches(Pass pass)
        : pass_(pass), cellSize_(pass == Pass::Lit ? kLitCellSize : kShadowCellSize) {}

    // Frames an item must stand unchanged before it joins: a door that opens must not rebuild its cell
    // frame after frame.
    static constexpr std::uint32_t kSteadyFrames = 8;
    // A mesh drawn with one texture by more items than this is left to instancing, which draws them all in
    // one call already (thousands of boxes in one draw beat a draw per cell).
    static constexpr std::size_t kShareLimit = 32;
    // Bounds on what one cell holds, so building a cell again stays cheap.
    static constexpr std::size_t kCellMembers = 256;
    static constexpr std::size_t kMeshVertices = 65536;

    // A lit draw of a cell: its members sharing a texture (0: the white texel) and a winding.
    struct LitRange {
        std::uint32_t texture;
        bool mirrored;
        GLsizei count;
        std::size_t offset; // bytes into the cell's index buffer
        int drawn;          // members in it
    };
    struct Cell {
        std::tuple<int, int, int> key;
        glm::vec3 centre{0};
        float radius = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        int tableBase = 0;
        std::vector<LitRange> lit;
        GLsizei shadowCount = 0; // the depth pass's one draw of all of them
        int casters = 0;
        std::vector<std::uint64_t> members; // their signatures, by slot
        std::vector<std::uint32_t> items;   // this frame's item of each slot
        bool dirty = false;
    };

    // The lit pass's cell of a point: instanced runs split by it too, so each run's bounds choose its lights.
    static std::tuple<int, int, int> LitCellOf(const glm::vec3& c) {
        auto at = [](float x) { return static_cast<int>(std::floor(x / kLitCellSize)); };
        return {at(c.x), 0, at(c.z)};
    }
    // Takes the frame's items: who stands still, which cells change, and builds those again.
    void Update(const RenderFrame& f, const GpuAssets& assets);
    // Whether the frame's item i is drawn from a cell.
    bool merged(std::uint32_t item) const { return item < merged_.size() && merged_[item]; }
    const std::vector<Cell>& cells() const { return cells_; }
    // Binds the table to its unit (the active unit is left at 0).
    void BindTable() const;
    // Cells built again since the renderer began, for tests and benchmarks.
    std::uint64_t rebuilds() const { return rebuilds_; }
    void Shutdown();

  private:
    struct Seen {
        std::uint64_t sig;
        std::uint32_t item; // kNone when two items of the frame look alike: those stay instanced
        std::uint32_t steady;
        bool inCell;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::uint64_t Signature(const DrawItem& it);
    static std::uint64_t RunKey(const DrawItem& it, const GpuAssets& assets);
    bool Takes(const DrawItem& it) const;
    std::tuple<int, int, int> CellOf(const glm::vec3& c) const;
    Seen* Find(std::uint64_t sig);
    void Build(Cell& c, const RenderFrame& f, const GpuAssets& assets);
    void BuildTable(const RenderFrame& f);
    void Free(Cell& c);

    Pass pass_;
    float cellSize_;
    std::vector<Seen> seen_, last_;   // sorted by signature
    std::vector<std::uint64_t> runs_; // every item's mesh and texture, sorted
    std::vector<Cell> cells_;
    std::vector<bool> merged_;
    std::vector<float> table_;
    GLuint tableTexture_ = 0;
    std::uint64_t rebuilds_ = 0;
};

} // namespace kestrin::gl
