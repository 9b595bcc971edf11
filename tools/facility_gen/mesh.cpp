/*
 * Collects triangles in parallel arrays and turns the finished set into self-contained glTF text.
 * Boxes go through Quad and then Vertex, upright cylinders and domes call Vertex directly, and a
 * lying cylinder is an upright one copied over with its axes turned. Each shape notes how many
 * vertices exist before adding its own and offsets its indices by that number, so shapes can
 * follow one another in one mesh. GltfText only reads the mesh: it packs the arrays end to end in
 * one buffer and describes them by index.
 */
#include "mesh.h"

// The glTF writer is compiled here, without its image parts: the meshes carry no images.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace facility_gen {

// Works in steps of a ten-thousandth: the sine of a full turn, about -2.4e-16, becomes 0. A value
// such as -0.00004 rounds to negative zero, which compares equal to 0 and is replaced by plain
// 0.0.
double Q(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r; // no negative zero in the files
}

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Appends the raw memory of v, so T must be trivially copyable and the bytes are in the host's
// order; glTF reads them as little-endian. An empty vector may have a null data pointer, hence the
// test before memcpy.
template <typename T> void Put(std::vector<unsigned char>& buf, const std::vector<T>& v) {
    std::size_t at = buf.size();
    buf.resize(at + v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(buf.data() + at, v.data(), v.size() * sizeof(T));
}

} // namespace

// Adds three positions, three normals and two texture coordinates together. This keeps the arrays
// in step, so positions.size() / 3 is the index of the next vertex throughout this code.
void Mesh::Vertex(const Vec3& p, const Vec3& n, double u, double v) {
    for (double c : p)
        positions.push_back(float(Q(c)));
    for (double c : n)
        normals.push_back(float(Q(c)));
    uvs.push_back(float(Q(u)));
    uvs.push_back(float(Q(v)));
}

// The corners must run around the outline, in either direction, because both triangles share the
// diagonal from a to c. Each quad has four vertices of its own, so neighbouring faces keep
// separate normals and hard edges.
void Mesh::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n,
                const std::array<double, 8>& uv) {
    // Has to be read before the four Vertex calls, which move the count on.
    auto base = std::uint32_t(positions.size() / 3);
    Vertex(a, n, uv[0], uv[1]);
    Vertex(b, n, uv[2], uv[3]);
    Vertex(c, n, uv[4], uv[5]);
    Vertex(d, n, uv[6], uv[7]);
    // Counter-clockwise seen from the side the normal points to.
    if (Dot(Cross(Sub(b, a), Sub(c, a)), n) >= 0)
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Expects lo below hi on every axis: the six normals are fixed, and with swapped corners they
// would point into the box. The divisor tile must not be zero. With tile 2, a box from x = 0 to 4
// has u from 0 to 2 on its -Z face, and a neighbour starting at x = 4 goes on from 2.
void Mesh::Box(const Vec3& lo, const Vec3& hi, double tile, bool withBottom) {
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    auto uvXY = [&](double xa, double xb) {
        return std::array<double, 8>{xa / tile, y0 / tile, xb / tile, y0 / tile,
                                     xb / tile, y1 / tile, xa / tile, y1 / tile};
    };
    // -Z and +Z faces
    Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, uvXY(x0, x1));
    // This face lists its corners from x1 to x0, so the arguments are swapped too and u remains x
    // / tile at each corner.
    Quad({x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {0, 0, 1}, uvXY(x1, x0));
    // -X and +X faces
    Quad({x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {-1, 0, 0},
         {z1 / tile, y0 / tile, z0 / tile, y0 / tile, z0 / tile, y1 / tile, z1 / tile, y1 / tile});
    Quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {1, 0, 0},
         {z0 / tile, y0 / tile, z1 / tile, y0 / tile, z1 / tile, y1 / tile, z0 / tile, y1 / tile});
    // top and bottom
    Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0},
         {x0 / tile, z0 / tile, x1 / tile, z0 / tile, x1 / tile, z1 / tile, x0 / tile, z1 / tile});
    // Without the bottom the box has 20 vertices and 30 indices instead of 24 and 36.
    if (withBottom)
        Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, {0, -1, 0},
             {x0 / tile, z1 / tile, x1 / tile, z1 / tile, x1 / tile, z0 / tile, x0 / tile, z0 / tile});
}

// Each segment adds ten vertices and twelve indices: a side quad, a triangle of the top cap and
// one of the bottom cap. Rim points are repeated because side and caps need different normals.
void Mesh::Cylinder(const Vec3& base, double radius, double height, int segments, double tile) {
    const double kTau = 6.283185307179586;
    for (int i = 0; i < segments; ++i) {
        // The last segment ends at a full turn, not at angle 0; the rounding in Vertex makes its
        // end points equal to the first ones, so the seam closes.
        double a0 = kTau * i / segments, a1 = kTau * (i + 1) / segments;
        Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        Vec3 p0{base[0] + radius * n0[0], base[1], base[2] + radius * n0[2]};
        Vec3 p1{base[0] + radius * n1[0], base[1], base[2] + radius * n1[2]};
        Vec3 q0{p0[0], base[1] + height, p0[2]}, q1{p1[0], base[1] + height, p1[2]};
        // u is the arc length over tile, so the pattern isn't stretched around the side. It ends
        // at the circumference over tile: for radius 0.45 and tile 1 that is about 2.83, not a
        // whole number of repeats.
        double u0 = radius * a0 / tile, u1 = radius * a1 / tile, v1 = height / tile;
        auto b = std::uint32_t(positions.size() / 3);
        Vertex(p0, n0, u0, 0);
        Vertex(p1, n1, u1, 0);
        Vertex(q1, n1, u1, v1);
        Vertex(q0, n0, u0, v1);
        // Outward normals; the side quad winds counter-clockwise seen from outside.
        indices.insert(indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        // caps as fans around the axis
        Vec3 top{base[0], base[1] + height, base[2]};
        auto c = std::uint32_t(positions.size() / 3);
        // Caps ignore tile: the unit circle is mapped into the 0 to 1 square with the axis at its
        // middle.
        Vertex(top, {0, 1, 0}, 0.5, 0.5);
        Vertex(q0, {0, 1, 0}, 0.5 + 0.5 * n0[0], 0.5 + 0.5 * n0[2]);
        Vertex(q1, {0, 1, 0}, 0.5 + 0.5 * n1[0], 0.5 + 0.5 * n1[2]);
        indices.insert(indices.end(), {c, c + 2, c + 1});
        auto d = std::uint32_t(positions.size() / 3);
        Vertex(base, {0, -1, 0}, 0.5, 0.5);
        Vertex(p0, {0, -1, 0}, 0.5 + 0.5 * n0[0], 0.5 + 0.5 * n0[2]);
        Vertex(p1, {0, -1, 0}, 0.5 + 0.5 * n1[0], 0.5 + 0.5 * n1[2]);
        indices.insert(indices.end(), {d, d + 1, d + 2});
    }
}

void Mesh::CylinderX(const Vec3& start, double radius, double length, int segments, double tile) {
    // Built upright at the origin, then turned so that +Y becomes +X (x' = y, y' = -x).
    Mesh up;
    up.Cylinder({0, 0, 0}, radius, length, segments, tile);
    // Taken before the loop, since the copied indices count from the first vertex added here.
    auto base = std::uint32_t(positions.size() / 3);
    for (std::size_t i = 0; i + 2 < up.positions.size(); i += 3) {
        double x = up.positions[i], y = up.positions[i + 1], z = up.positions[i + 2];
        // With start {0.85, 1.65, 0}, radius 0.12 and length 0.15, the upright rim point (0.12,
        // 0.15, 0) lands at (1.0, 1.53, 0).
        positions.push_back(float(Q(start[0] + y)));
        positions.push_back(float(Q(start[1] - x)));
        positions.push_back(float(Q(start[2] + z)));
        double nx = up.normals[i], ny = up.normals[i + 1], nz = up.normals[i + 2];
        normals.push_back(float(Q(ny)));
        normals.push_back(float(Q(-nx)));
        normals.push_back(float(Q(nz)));
    }
    uvs.insert(uvs.end(), up.uvs.begin(), up.uvs.end());
    // A rotation keeps the winding.
    for (auto i : up.indices)
        indices.push_back(base + i);
}

// Stacks rows of quads from the rim up to the pole and adds no underside. Texture coordinates run
// from 0 to 1 around and from rim to pole, whatever the radius.
void Mesh::Dome(const Vec3& base, double radius, int segments, int rings) {
    const double kTau = 6.283185307179586, kQuarter = 1.5707963267948966;
    auto ring = [&](int r, int s) {
        // e is the elevation, 0 at the rim and a quarter turn at the pole. The result has length
        // 1, so it serves both as normal and, scaled by the radius, as offset from base.
        double e = kQuarter * r / rings, a = kTau * s / segments;
        return Vec3{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Corners 1 and 2 lie one segment further, corners 2 and 3 one ring higher. In the top
            // row those upper two meet at the pole, so one triangle of each quad there has no
            // area.
            Vec3 n[4] = {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s)};
            auto b = std::uint32_t(positions.size() / 3);
            for (int k = 0; k < 4; ++k)
                Vertex({base[0] + radius * n[k][0], base[1] + radius * n[k][1], base[2] + radius * n[k][2]},
                       n[k], double(s + (k == 1 || k == 2)) / segments, double(r + (k >= 2)) / rings);
            indices.insert(indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        }
}

// The other mesh must not be this one, as a vector can't insert its own range into itself.
void Mesh::Append(const Mesh& o) {
    auto base = std::uint32_t(positions.size() / 3);
    positions.insert(positions.end(), o.positions.begin(), o.positions.end());
    normals.insert(normals.end(), o.normals.begin(), o.normals.end());
    uvs.insert(uvs.end(), o.uvs.begin(), o.uvs.end());
    for (auto i : o.indices)
        indices.push_back(base + i);
}

// Positions are stored as x, y, z in turn, so i % 3 picks the axis. An empty mesh returns the
// starting values, the largest double on each axis.
Vec3 Mesh::Min() const {
    Vec3 m{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::max()};
    for (std::size_t i = 0; i < positions.size(); ++i)
        m[i % 3] = std::min(m[i % 3], double(positions[i]));
    return m;
}

Vec3 Mesh::Max() const {
    // Starts from the negated maximum because numeric_limits<double>::min() is the smallest
    // positive normal value, which would be wrong for meshes lying below zero.
    Vec3 m{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
           -std::numeric_limits<double>::max()};
    for (std::size_t i = 0; i < positions.size(); ++i)
        m[i % 3] = std::max(m[i % 3], double(positions[i]));
    return m;
}

std::string GltfText(const Mesh& m, const std::string& name, const std::array<double, 4>& color) {
    std::vector<unsigned char> buf;
    Put(buf, m.positions);
    // Each offset is the buffer's size between two Put calls, so these calls and the views below
    // must keep the same order. All elements are four bytes wide, which keeps every offset a
    // multiple of four without padding.
    std::size_t normalsAt = buf.size();
    Put(buf, m.normals);
    std::size_t uvsAt = buf.size();
    Put(buf, m.uvs);
    std::size_t indicesAt = buf.size();
    Put(buf, m.indices);
    const std::size_t count = m.positions.size() / 3;
    Vec3 lo = m.Min(), hi = m.Max();

    tinygltf::Model g;
    // Positions are the engine's own coordinates (left-handed: +X right, +Y up, +Z forward), not converted
    // from glTF's; triangles wind counter-clockwise about their outward normal by the right-hand rule on the
    // stored numbers, and every vertex carries its normal.
    g.asset.version = "2.0";
    g.asset.generator = "kestrin facility_gen";
    g.asset.extras = tinygltf::Value(tinygltf::Value::Object{
        {"coordinates",
         tinygltf::Value(std::string("kestrin left-handed: +X right, +Y up, +Z forward, metres"))}});
    // The parts refer to each other by position in their lists: scene 0 holds node 0, which shows
    // mesh 0 with material 0.
    g.defaultScene = 0;
    tinygltf::Scene scene;
    scene.nodes = {0};
    g.scenes.push_back(scene);
    tinygltf::Node node;
    node.name = name;
    node.mesh = 0;
    g.nodes.push_back(node);

    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {color[0], color[1], color[2], color[3]};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.9;
    material.doubleSided = true;
    g.materials.push_back(material);

    tinygltf::Primitive primitive;
    // These numbers are accessor indices and depend on the order of the accessor calls below;
    // indices come fourth, as 3.
    primitive.attributes = {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}};
    primitive.indices = 3;
    primitive.material = 0;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(primitive);
    g.meshes.push_back(mesh);

    auto accessor = [&](int view, int componentType, std::size_t n, int type) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.componentType = componentType;
        a.count = n;
        a.type = type;
        g.accessors.push_back(a);
    };
    // Must come first, as the bounds are then set on accessor 0; glTF requires them for POSITION.
    // Counts are in elements, not floats or bytes.
    accessor(0, TINYGLTF_COMPONENT_TYPE_FLOAT, count, TINYGLTF_TYPE_VEC3);
    // The bounds as the floats the buffer holds.
    g.accessors[0].minValues = {float(lo[0]), float(lo[1]), float(lo[2])};
    g.accessors[0].maxValues = {float(hi[0]), float(hi[1]), float(hi[2])};
    accessor(1, TINYGLTF_COMPONENT_TYPE_FLOAT, count, TINYGLTF_TYPE_VEC3);
    accessor(2, TINYGLTF_COMPONENT_TYPE_FLOAT, count, TINYGLTF_TYPE_VEC2);
    accessor(3, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, m.indices.size(), TINYGLTF_TYPE_SCALAR);

    auto view = [&](std::size_t at, std::size_t length, int target) {
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = at;
        v.byteLength = length;
        v.target = target;
        g.bufferViews.push_back(v);
    };
    // For a single box with its bottom, 24 vertices and 36 indices, the views start at 0, 288, 576
    // and 768, and the buffer ends at 912 bytes.
    view(0, normalsAt, TINYGLTF_TARGET_ARRAY_BUFFER);
    view(normalsAt, uvsAt - normalsAt, TINYGLTF_TARGET_ARRAY_BUFFER);
    view(uvsAt, indicesAt - uvsAt, TINYGLTF_TARGET_ARRAY_BUFFER);
    view(indicesAt, buf.size() - indicesAt, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);

    // One buffer with no uri: the writer embeds it as a data URI.
    tinygltf::Buffer buffer;
    // Moving buf leaves it unspecified, so this has to follow the last view, which still needs its
    // size.
    buffer.data = std::move(buf);
    g.buffers.push_back(std::move(buffer));

    // The writer's JSON is nlohmann's with its keys sorted, so the same mesh gives the same bytes.
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The two flags ask for indented output and for text rather than binary glTF. A failure
    // throws, which main reports before ending with status 1.
    if (!writer.WriteGltfSceneToStream(&g, out, true, false))
        throw std::runtime_error("the glTF writer failed for mesh " + name);
    return out.str() + "\n";
}

} // namespace facility_gen
