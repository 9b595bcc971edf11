#pragma once
// A content folder of mesh and image files for the asset tests: one triangle as glTF with an external buffer
// and as one binary file, a 2 x 2 red image, a few damaged files, and a file beside the folder that no asset
// may reach.
#include "platform/image_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrin::testing {

// The triangle's corners in glTF's own (right-handed) terms, as tri.bin holds them.
inline constexpr float kTriPositions[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};

// A glTF file in root/content/meshes of tri.bin's triangle, its buffer read from bufferUri.
inline void WriteTriGltf(const std::filesystem::path& root, const std::string& name,
                         const std::string& bufferUri) {
    std::ofstream(root / "content" / "meshes" / name) << R"({"asset": {"version": "2.0"}, "scene": 0,
          "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
          "buffers": [{"uri": ")" + bufferUri + R"(", "byteLength": 44}],
          "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                         "min": [-1, -1, 0], "max": [1, 1, 0]},
                        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

// root/content with meshes/tri.bin, tri.gltf, tri.glb, odd.bin, escape.gltf (its buffer outside the folder),
// broken.gltf and red.png; root/outside.bin beside it. False when the image cannot be written.
inline bool WriteAssetFolder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "content" / "meshes");
    const float* pos = kTriPositions;
    const std::uint16_t idx[4] = {0, 1, 2, 0};
    std::ofstream bin(root / "content" / "meshes" / "tri.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(pos), sizeof kTriPositions);
    bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
    bin.close();
    std::ofstream(root / "outside.bin") << std::string(44, 'x');
    // The same triangle in one binary file: the JSON chunk, then the buffer as the BIN chunk.
    {
        std::string json = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
              "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
              "buffers": [{"byteLength": 44}],
              "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                              {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
              "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
        json.resize((json.size() + 3) / 4 * 4, ' ');
        std::string bytes(reinterpret_cast<const char*>(pos), sizeof kTriPositions);
        bytes.append(reinterpret_cast<const char*>(idx), sizeof idx);
        std::string glb;
        auto u32 = [&glb](std::uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
        glb += "glTF";
        u32(2);
        u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bytes.size()));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534Au); // JSON
        glb += json;
        u32(static_cast<std::uint32_t>(bytes.size()));
        u32(0x004E4942u); // BIN
        glb += bytes;
        std::ofstream(root / "content" / "meshes" / "tri.glb", std::ios::binary) << glb;
    }
    // tri.bin's triangle, then indices as floats (one far below zero) and as shorts (one past the three
    // vertices).
    {
        const float fidx[3] = {-1e30f, 1, 2};
        const std::uint16_t past[3] = {0, 1, 7};
        std::ofstream odd(root / "content" / "meshes" / "odd.bin", std::ios::binary);
        odd.write(reinterpret_cast<const char*>(pos), sizeof kTriPositions);
        odd.write(reinterpret_cast<const char*>(fidx), sizeof fidx);
        odd.write(reinterpret_cast<const char*>(past), sizeof past);
    }
    WriteTriGltf(root, "tri.gltf", "tri.bin");
    WriteTriGltf(root, "escape.gltf", "../../outside.bin");
    std::ofstream(root / "content" / "meshes" / "broken.gltf") << "{\"asset\": ";
    const std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    return WritePng((root / "content" / "red.png").string(), px, 2, 2, nullptr);
}

// tri.gltf with some of its parts replaced.
struct TriParts {
    std::string buffer = R"({"uri": "tri.bin", "byteLength": 44})";
    std::string views = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36},
                           {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
    std::string position = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"})";
    std::string indices = R"({"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"})";
    std::string nodes = R"({"mesh": 0})";
    std::string Text() const {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
               R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}], "buffers": [)" +
               buffer + R"(], "bufferViews": [)" + views + R"(], "accessors": [)" + position + ", " +
               indices + "]}";
    }
};

template <typename Edit> std::string Tri(Edit edit) {
    TriParts p;
    edit(p);
    return p.Text();
}

} // namespace kestrin::testing
