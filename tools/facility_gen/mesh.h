#pragma once
// Triangle meshes built from boxes and cylinders, written as glTF 2.0 with the buffer embedded.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace facility_gen {

using Vec3 = std::array<double, 3>;

struct Mesh {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;

    // A box from lo to hi; texture coordinates are the face's world coordinates over `tile` metres, so that
    // neighbouring boxes of one surface continue the same pattern.
    void Box(const Vec3& lo, const Vec3& hi, double tile = 2.0, bool withBottom = true);
    // An upright cylinder (axis +Y) standing on `base`, with caps.
    void Cylinder(const Vec3& base, double radius, double height, int segments, double tile = 1.0);
    // A cylinder lying along +X starting at `start`.
    void CylinderX(const Vec3& start, double radius, double length, int segments, double tile = 1.0);
    // A half sphere on top of `base` (the cap of a tank).
    void Dome(const Vec3& base, double radius, int segments, int rings);
    void Append(const Mesh& other);
    bool empty() const { return indices.empty(); }
    Vec3 Min() const;
    Vec3 Max() const;

  private:
    void Vertex(const Vec3& p, const Vec3& n, double u, double v);
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n,
              const std::array<double, 8>& uv);
};

// The glTF text of one mesh in one node, with a plain material of the given colour.
std::string GltfText(const Mesh& m, const std::string& name, const std::array<double, 4>& color);

// Rounds to 1e-4 so that the last bits of a sine never reach the files.
double Q(double v);

} // namespace facility_gen
