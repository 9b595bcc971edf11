/*
 * Turns asset names into renderer ids, decoding only what is not yet held. Both loaders turn the
 * name into a key, look it up, decode within the bytes left, upload, then record the id and the
 * charge. Neither is recorded before the upload gives a valid id, so a failed load is tried afresh
 * on the next request. Until a backend that takes assets is set, loads return an empty id and
 * leave the error untouched.
 */
#include "platform/render_assets.h"

#include "platform/image_file.h"
#include "platform/mesh_file.h"

#include <filesystem>

namespace kestrin {

RenderAssets::RenderAssets(const std::string& contentDir, const AssetBudgets& budgets)
    : contentDir_(contentDir), budgets_(budgets) {}

// Passing the same pointer again also empties the maps and resets the charge; reads_ alone runs on
// across renderers.
void RenderAssets::SetBackend(RenderBackend* backend) {
    backend_ = backend;
    meshByKey_.clear();
    textureByKey_.clear();
    sphereById_.clear();
    decodedBytes_ = 0;
}

bool RenderAssets::MeshSphere(MeshId id, Vector3& centre, float& radius) const {
    auto it = sphereById_.find(id.value);
    if (it == sphereById_.end()) return false;
    centre = it->second.centre;
    radius = it->second.radius;
    return true;
}

// The budget may drop below what is already held, and the subtraction is unsigned: with 100
// allowed and 120 held it would wrap to a huge allowance, so the answer is 0.
std::uint64_t RenderAssets::BytesLeft() const {
    return budgets_.sceneDecodedBytes > decodedBytes_ ? budgets_.sceneDecodedBytes - decodedBytes_ : 0;
}

MeshId RenderAssets::LoadMesh(const std::string& nameOrPath, std::string* error) {
    if (!Takes()) return MeshId{};
    const std::string name = nameOrPath.empty() ? std::string("box") : nameOrPath;
    std::string key = name;
    const bool primitive = IsPrimitive(name);
    if (!primitive) {
        std::string ext = std::filesystem::path(name).extension().string();
        if (ext != ".gltf" && ext != ".glb") {
            ++reads_;
            if (error)
                *error = "mesh \"" + name +
                         "\": neither a built-in primitive (box, plane, sphere, capsule, cylinder) nor a "
                         ".gltf or .glb file";
            return MeshId{};
        }
        // Replaces key with the resolved path, which must happen before the lookup below.
        if (!ResolveAssetPath(contentDir_, name, key, error)) {
            ++reads_;
            return MeshId{};
        }
    }
    if (auto it = meshByKey_.find(key); it != meshByKey_.end()) return it->second;
    MeshData data;
    if (primitive) {
        MakePrimitive(name, data);
    } else {
        ++reads_;
        if (!LoadGltf(contentDir_, name, budgets_, BytesLeft(), data, error)) return MeshId{};
    }
    MeshId id = backend_->UploadMesh(data);
    if (!id) return MeshId{};
    meshByKey_[key] = id;
    sphereById_[id.value] = {data.centre, data.radius};
    if (!primitive) decodedBytes_ += data.decodedBytes();
    return id;
}

TextureId RenderAssets::LoadTexture(const std::string& path, std::string* error) {
    if (!Takes()) return TextureId{};
    std::string key;
    if (!ResolveAssetPath(contentDir_, path, key, error)) {
        ++reads_;
        return TextureId{};
    }
    if (auto it = textureByKey_.find(key); it != textureByKey_.end()) return it->second;
    ++reads_;
    ImageData image;
    if (!LoadImage(contentDir_, path, budgets_, BytesLeft(), image, error)) return TextureId{};
    TextureId id = backend_->UploadTexture(image);
    if (!id) return TextureId{};
    textureByKey_[key] = id;
    // Counts decoded pixel bytes, not the file's size, so the next BytesLeft shrinks by that much.
    decodedBytes_ += image.pixels.size();
    return id;
}

} // namespace kestrin
