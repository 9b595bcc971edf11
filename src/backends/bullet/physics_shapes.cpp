/*
 * Turns shape descriptions into Bullet collision shapes, together with the memory those shapes
 * point into. BuildShape checks the numbers and picks the shape, passing meshes to BuildMesh,
 * which copies the vertices and indices before wrapping them. BuildHull works later from that
 * copy, when a mesh body becomes dynamic. Failures come back as a message and a null shape, so the
 * caller has to test the shape before using it.
 */
#include "backends/bullet/physics_internal.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <limits>

namespace kestrin::bullet::detail {
namespace {

// Bullet's convex algorithms degrade on flat or vanishing shapes; anything thinner than a centimetre collides
// as a centimetre.
constexpr float kMinExtent = 0.005f;
constexpr btScalar kDefaultMargin = 0.04f;

// Takes full side lengths, of either sign. A size of (2, 0.001, 2) becomes half extents (1, 0.005,
// 1) with a margin of 0.0025 instead of 0.04. Changing the margin leaves the outer size as it was,
// since Bullet adjusts the inner box to match.
std::unique_ptr<btCollisionShape> Box(const glm::vec3& size) {
    glm::vec3 half = glm::max(glm::abs(size) * 0.5f, glm::vec3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // The default margin is subtracted from the half extents; keep it inside thin boxes.
    box->setMargin(std::min(kDefaultMargin, btScalar(std::min({half.x, half.y, half.z}) * 0.5f)));
    return box;
}

// Checks the whole mesh before writing to out, so a refused mesh leaves it untouched.
bool BuildMesh(const ShapeDesc& desc, OwnedShape& out, std::string& error) {
    if (desc.indices.empty() || desc.indices.size() % 3 != 0) {
        error =
            "mesh has " + std::to_string(desc.indices.size()) + " indices; needs a positive multiple of 3";
        return false;
    }
    // Bullet takes counts and indices as int. This limit and the index check below make the
    // conversion of each index lossless.
    if (desc.vertices.size() > std::size_t(std::numeric_limits<int>::max())) {
        error = "mesh has too many vertices";
        return false;
    }
    for (std::size_t i = 0; i < desc.vertices.size(); ++i) {
        if (!Finite(desc.vertices[i])) {
            error = "mesh vertex " + std::to_string(i) + " is not finite";
            return false;
        }
    }
    for (std::size_t i = 0; i < desc.indices.size(); ++i) {
        // Bullet reads vertices by index without a bounds check. With 4 vertices, 3 is the last
        // valid index.
        if (desc.indices[i] >= desc.vertices.size()) {
            error = "mesh index " + std::to_string(i) + " is " + std::to_string(desc.indices[i]) +
                    ", past the " + std::to_string(desc.vertices.size()) + " vertices";
            return false;
        }
    }
    out.meshVertices.reserve(desc.vertices.size() * 3);
    for (const glm::vec3& v : desc.vertices)
        out.meshVertices.insert(out.meshVertices.end(), {v.x, v.y, v.z});
    out.meshIndices.assign(desc.indices.begin(), desc.indices.end());
    // Bullet keeps only pointers to the two arrays, so they must be complete by now and must not
    // be resized later. Moving the OwnedShape is fine, as the vectors hand over their buffers at
    // the same address.
    out.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        int(out.meshIndices.size() / 3), out.meshIndices.data(), int(3 * sizeof(int)),
        int(desc.vertices.size()), out.meshVertices.data(), int(3 * sizeof(btScalar)));
    // The flags ask for compressed tree bounds and for the tree to be built now, which reads the
    // arrays straight away.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true, true);
    return true;
}

} // namespace

OwnedShape BuildShape(const ShapeDesc& desc, std::string& error) {
    OwnedShape out;
    // The centre is only checked here. AddCollider puts it into the object's transform, not into
    // the shape.
    if (!Finite(desc.center)) {
        error = "shape centre is not finite";
        return out;
    }
    switch (desc.kind) {
    case ShapeDesc::Kind::Box:
        if (!Finite(desc.size)) {
            error = "box size is not finite";
            return out;
        }
        out.shape = Box(desc.size);
        break;
    case ShapeDesc::Kind::Sphere:
        if (!std::isfinite(desc.radius)) {
            error = "sphere radius is not finite";
            return out;
        }
        out.shape = std::make_unique<btSphereShape>(std::max(std::abs(desc.radius), kMinExtent));
        break;
    case ShapeDesc::Kind::Capsule: {
        if (!std::isfinite(desc.radius) || !std::isfinite(desc.height)) {
            error = "capsule radius or height is not finite";
            return out;
        }
        // Radius 0.5 and height 2 give a cylinder of 1 between the caps.
        float radius = std::max(std::abs(desc.radius), kMinExtent);
        // A capsule shorter than its two caps is a sphere.
        float cylinder = std::max(std::abs(desc.height) - 2 * radius, 0.0f);
        out.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        break;
    }
    case ShapeDesc::Kind::Mesh:
        if (!BuildMesh(desc, out, error)) return OwnedShape{};
        break;
    default:
        error = "unknown shape kind " + std::to_string(int(desc.kind));
        return out;
    }
    return out;
}

// Uses every stored vertex, so hollows in the mesh are filled. Bounds are left alone while points
// are added and computed once at the end; the last step then drops points that do not shape the
// hull.
std::unique_ptr<btConvexHullShape> BuildHull(const OwnedShape& mesh) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (std::size_t i = 0; i + 2 < mesh.meshVertices.size(); i += 3)
        hull->addPoint(btVector3(mesh.meshVertices[i], mesh.meshVertices[i + 1], mesh.meshVertices[i + 2]),
                       false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    return hull;
}

} // namespace kestrin::bullet::detail
