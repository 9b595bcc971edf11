#pragma once
// The rules every mesh and image file is read under, and what decoding them may cost. A file is read only as
// a regular file whose resolved path (links and dot segments followed) lies inside the content folder, up to
// a size limit; what it decodes to is held to the budgets of content/quality.json.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

// What one mesh or image file may decode to, and what all the files decoded for one renderer may come to
// together (content/quality.json's "budgets"). A file over any of them is refused before it is decoded.
struct AssetBudgets {
    std::uint64_t meshVertices = 1000000;        // vertices of one mesh file, every node instance counted
    std::uint64_t meshIndices = 3000000;         // triangle indices of one mesh file
    std::uint64_t nodeInstances = 10000;         // node visits in one mesh file's scene
    std::uint64_t texturePixels = 16777216;      // width x height of one image
    std::uint64_t sceneDecodedBytes = 536870912; // every decoded mesh and image a renderer holds
};

inline constexpr std::size_t kMaxAssetBytes = 64u << 20;

// Reads a file under `folder` (a regular file whose resolved path stays inside it, at most maxBytes);
// false with an error that names the file.
bool ReadAssetFile(const std::string& folder, const std::string& relative, std::size_t maxBytes,
                   std::vector<unsigned char>& out, std::string* error);

// The file's resolved path (links and dot segments followed), the same however it is spelt, when it lies
// inside `folder`; false with an error that names the file.
bool ResolveAssetPath(const std::string& folder, const std::string& relative, std::string& canonical,
                      std::string* error);

} // namespace kestrin
