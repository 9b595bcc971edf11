#pragma once
// Builds a level fragment from rooms: boxes that are both colliders (tagged with their surface) and, merged
// per room and surface, meshes with world-aligned texture coordinates.
#include "content.h"
#include "mesh.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace facility_gen {

using J = nlohmann::ordered_json;

J V3(double x, double y, double z);
J Rgba(const std::array<double, 4>& c);

struct Surface {
    std::string tag;     // the footstep tag: "Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"
    std::string texture; // under content/
    std::array<double, 4> color;
    double tile; // metres per repeat of the texture
};

struct Opening {
    double centre, width, height;
};

class Builder {
  public:
    // prefix: the id prefix of every object ("lv_"); meshDir: where the merged meshes go ("meshes/facility").
    Builder(std::string prefix, std::string meshDir)
        : prefix_(std::move(prefix)), meshDir_(std::move(meshDir)) {}

    // A floor slab whose top is at y = top.
    void Floor(const std::string& room, const std::string& part, double x0, double z0, double x1, double z1,
               const Surface& s, double top = 0);
    // A ceiling slab whose underside is at y = h; not static, so the navigation bake never walks its roof.
    void Ceiling(const std::string& room, double x0, double z0, double x1, double z1, double h,
                 const Surface& s);
    // A wall 0.3 m thick along X at z (from x0 to x1), or along Z at x; openings are doorways from the floor.
    void WallX(const std::string& room, double z, double x0, double x1, double y0, double y1,
               std::vector<Opening> openings, const Surface& s);
    void WallZ(const std::string& room, double x, double z0, double z1, double y0, double y1,
               std::vector<Opening> openings, const Surface& s);
    // A solid box (a partition, a step) with its collider.
    void Solid(const std::string& room, const std::string& part, const Vec3& lo, const Vec3& hi,
               const Surface& s, bool isStatic = true);

    // A prop from meshes/<prop>.gltf turned by rotY degrees about Y; with a collider of its mesh's box when
    // solid.
    J& Prop(const std::string& id, const std::string& name, const std::string& prop, const Vec3& pos,
            double rotY, const Surface& s, bool solid);
    // A ceiling strip light: the point light, the housing and its glowing diffuser.
    void Lamp(const std::string& id, const std::string& name, const Vec3& pos,
              const std::array<double, 4>& color, double intensity, double range);
    J& Add(J object);

    // The merged meshes and the fragment text.
    std::vector<OutFile> Finish(const std::string& fragmentPath);

  private:
    struct Group {
        std::string key;
        Surface surface;
        Mesh mesh;
        bool castShadows;
    };
    Group& GroupFor(const std::string& key, const Surface& s, bool castShadows);
    void Box(const std::string& room, const std::string& part, const Vec3& lo, const Vec3& hi,
             const Surface& s, bool isStatic, bool castShadows);
    std::string prefix_, meshDir_;
    std::vector<Group> groups_;
    std::vector<J> objects_;
    int serial_ = 0;
};

// The one line per object form of a fragment.
std::string FragmentText(const std::vector<J>& objects);

} // namespace facility_gen
