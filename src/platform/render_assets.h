#pragma once
// Meshes and images for the renderer: decoded here under the file rules and budgets, handed to the renderer
// as plain data, and known by their resolved path, so that one file is decoded once however it is spelt. The
// decoded bytes of every file a renderer holds count against the budget of decoded bytes together.
#include "platform/render_backend.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrin {

class RenderAssets {
  public:
    // Reads files under `contentDir` within `budgets`, both as they stand at each load (budgets changed after
    // a file was decoded hold for the files read from then on).
    RenderAssets(const std::string& contentDir, const AssetBudgets& budgets);
    RenderAssets(const RenderAssets&) = delete;
    RenderAssets& operator=(const RenderAssets&) = delete;

    // The renderer that takes what is decoded from now on. Its ids mean nothing to another one, so what the
    // last renderer took is forgotten: files are decoded again for this one and count afresh.
    void SetBackend(RenderBackend* backend);

    // A built-in primitive ("box", "plane", "sphere", "capsule", "cylinder"; empty is "box") or a glTF file
    // under the content folder; 0 with a message naming the file when it cannot be read. Nothing is read for
    // a renderer that draws nothing.
    MeshId LoadMesh(const std::string& nameOrPath, std::string* error);
    // A PNG or JPEG file under the content folder, likewise.
    TextureId LoadTexture(const std::string& path, std::string* error);

    // The sphere round every vertex of a mesh this renderer took (as the decoded data has it, whatever the
    // renderer's own bounds say); false for an id it does not know.
    bool MeshSphere(MeshId id, Vector3& centre, float& radius) const;

    // What the files the renderer holds decoded to (built-in primitives are not counted).
    std::uint64_t decodedBytes() const { return decodedBytes_; }
    // Loads not answered by what the renderer already holds, refused ones included: how often a file was
    // looked for.
    std::uint64_t reads() const { return reads_; }

  private:
    std::uint64_t BytesLeft() const;
    bool Takes() const { return backend_ && backend_->takesAssets(); }
    const std::string& contentDir_;
    const AssetBudgets& budgets_;
    RenderBackend* backend_ = nullptr;
    // By resolved path (a primitive by its name).
    std::unordered_map<std::string, MeshId> meshByKey_;
    std::unordered_map<std::string, TextureId> textureByKey_;
    struct Sphere {
        Vector3 centre{0};
        float radius = 0;
    };
    std::unordered_map<std::uint32_t, Sphere> sphereById_;
    std::uint64_t decodedBytes_ = 0;
    std::uint64_t reads_ = 0;
};

} // namespace kestrin
