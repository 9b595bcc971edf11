#pragma once
// Meshes as plain data for a renderer: the built-in primitives and glTF 2.0 files, decoded under the file
// rules and budgets of asset_file.h. A renderer uploads what it is given and reads no file itself.
#include "platform/asset_file.h"
#include "platform/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

// One vertex as a renderer's buffer holds it: position, normal, texture coordinates, tightly packed.
struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // counter-clockwise seen from outside, left-handed world
    // The sphere round every vertex, for culling against a view (FitBounds sets it).
    Vector3 centre{0};
    float radius = 0;
    // What the mesh holds decoded, as counted against the budget of decoded bytes.
    std::uint64_t decodedBytes() const {
        return vertices.size() * sizeof(MeshVertex) + indices.size() * sizeof(std::uint32_t);
    }
};

// Sets centre and radius from the vertices: the middle of their box, and the farthest vertex from it.
void FitBounds(MeshData& mesh);

// Whether `name` is one of the built-in primitives: "box" (or "cube"), "plane", "sphere", "capsule",
// "cylinder".
bool IsPrimitive(const std::string& name);

// The built-in primitives at their usual sizes: a unit box, a 10 x 10 plane facing up, a sphere of
// diameter 1, a capsule and a cylinder of diameter 1 and height 2. False for any other name.
bool MakePrimitive(const std::string& name, MeshData& out);

// Every triangle mesh of the glTF file's default scene, under its nodes' transforms, turned into the
// left-handed world (glTF is right-handed: its X is mirrored). Every count, offset and stride is checked
// against the bytes present and the budgets (bytesLeft: what the renderer's files may still decode to) before
// anything is allocated; false with "file: field: what" (the field as the file names it, e.g.
// accessors[3].count).
bool LoadGltf(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
              std::uint64_t bytesLeft, MeshData& out, std::string* error);

} // namespace kestrin
