#pragma once
// Private to the renderer: mesh data on the CPU side and the readers of asset files.
#include "platform/math.h"
#include "platform/render_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::gl {

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices; // counter-clockwise seen from outside, left-handed world
};

// The built-in primitives at their usual sizes: a unit box, a 10 x 10 plane facing up, a sphere of
// diameter 1, a capsule and a cylinder of diameter 1 and height 2. False for any other name.
bool MakePrimitive(const std::string& name, MeshData& out);

// Reads a file under `folder` (a regular file whose resolved path stays inside it, at most maxBytes);
// false with an error that names the file.
bool ReadAssetFile(const std::string& folder, const std::string& relative, std::size_t maxBytes,
                   std::vector<unsigned char>& out, std::string* error);

// The file's resolved path (links and dot segments followed), the same however it is spelt, when it lies
// inside `folder`; false with an error that names the file.
bool ResolveAssetPath(const std::string& folder, const std::string& relative, std::string& canonical,
                      std::string* error);

// Every triangle mesh of the glTF file's default scene, under its nodes' transforms, turned into the
// left-handed world (glTF is right-handed: its X is mirrored). Every count, offset and stride is checked
// against the bytes present and the budgets (bytesLeft: what the renderer may still decode) before anything
// is allocated; false with "file: field: what" (the field as the file names it, e.g. accessors[3].count).
bool LoadGltf(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
              std::uint64_t bytesLeft, MeshData& out, std::string* error);

struct ImageData {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};
// A PNG or JPEG image as RGBA, its size checked against the budgets before it is decoded.
bool LoadImage(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
               std::uint64_t bytesLeft, ImageData& out, std::string* error);

inline constexpr std::size_t kMaxAssetBytes = 64u << 20;
inline constexpr int kMaxImageSide = 8192;

} // namespace kestrin::gl
