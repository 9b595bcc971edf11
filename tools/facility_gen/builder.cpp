/*
 * Gathers a level as JSON objects and writes it out with the meshes its boxes merge into. The
 * floor, ceiling, wall and solid methods reduce their shapes to Box, which uses each box twice: in
 * the merged mesh of its room and part, and as a collider object without a renderer. Props, lamps
 * and free objects go straight into the object list. Finish comes last, since it turns what has
 * been gathered so far into files.
 */
#include "builder.h"

#include "props.h"

#include <algorithm>
#include <cmath>

namespace facility_gen {

namespace {
// Half of this lies on each side of a wall's line, and Pieces lengthens a wall by the same half at
// both ends.
constexpr double kWall = 0.3;
}

J V3(double x, double y, double z) { return J::array({Q(x), Q(y), Q(z)}); }
J Rgba(const std::array<double, 4>& c) { return J::array({Q(c[0]), Q(c[1]), Q(c[2]), Q(c[3])}); }

// The first call for a key fixes the group's surface and shadow flag; later calls get the group as
// it stands and their own values are ignored. Boxes that must look different therefore need
// different part names.
Builder::Group& Builder::GroupFor(const std::string& key, const Surface& s, bool castShadows) {
    for (auto& g : groups_)
        if (g.key == key) return g;
    groups_.push_back({key, s, {}, castShadows});
    return groups_.back();
}

// The mesh keeps the world corners lo and hi, while the collider gets centre and size: the
// quarters floor from (-4, -0.2, -26) to (4, 0, -18) becomes position (0, -0.1, -22) and size (8,
// 0.2, 8).
void Builder::Box(const std::string& room, const std::string& part, const Vec3& lo, const Vec3& hi,
                  const Surface& s, bool isStatic, bool castShadows) {
    GroupFor(room + "_" + part, s, castShadows).mesh.Box(lo, hi, s.tile);
    J o;
    // The counter runs on across rooms, giving ids such as lv_quarters_walls_3, so a box added
    // early changes the ids of the boxes after it.
    o["id"] = prefix_ + room + "_" + part + "_" + std::to_string(++serial_);
    o["name"] = room + " " + part;
    o["tag"] = s.tag;
    o["static"] = isStatic;
    o["position"] = V3((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
    o["components"] =
        J::array({{{"type", "BoxCollider"}, {"size", V3(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2])}}});
    objects_.push_back(std::move(o));
}

void Builder::Floor(const std::string& room, const std::string& part, double x0, double z0, double x1,
                    double z1, const Surface& s, double top) {
    Box(room, part, {x0, top - 0.2, z0}, {x1, top, z1}, s, true, false);
}

// The false flag reaches just the collider object; Finish marks the merged ceiling mesh static
// like the other groups.
void Builder::Ceiling(const std::string& room, double x0, double z0, double x1, double z1, double h,
                      const Surface& s) {
    Box(room, "ceiling", {x0, h, z0}, {x1, h + 0.2, z1}, s, false, true);
}

void Builder::Solid(const std::string& room, const std::string& part, const Vec3& lo, const Vec3& hi,
                    const Surface& s, bool isStatic) {
    Box(room, part, lo, hi, s, isStatic, true);
}

namespace {
// The solid stretches of a wall from a to b with doorways cut out, and the lintels above the doorways.
struct Piece {
    double a, b, y0, y1;
};
// Openings must not overlap, and their heights count from y0. For a = -4, b = 4, y 0 to 3.2 and an
// opening {0, 2, 2.4}, the result is -4.15 to -1 at full height, a lintel from -1 to 1 between y
// 2.4 and 3.2, and 1 to 4.15 at full height.
std::vector<Piece> Pieces(double a, double b, double y0, double y1, std::vector<Opening> openings) {
    std::sort(openings.begin(), openings.end(), [](auto& l, auto& r) { return l.centre < r.centre; });
    std::vector<Piece> out;
    // Starting half a thickness early fills the corner where a crossing wall ends on the same
    // point.
    double at = a - kWall / 2;
    for (auto& o : openings) {
        double l = o.centre - o.width / 2, r = o.centre + o.width / 2;
        if (l > at) out.push_back({at, l, y0, y1});
        if (y0 + o.height < y1) out.push_back({l, r, y0 + o.height, y1});
        at = r;
    }
    if (b + kWall / 2 > at) out.push_back({at, b + kWall / 2, y0, y1});
    return out;
}
} // namespace

void Builder::WallX(const std::string& room, double z, double x0, double x1, double y0, double y1,
                    std::vector<Opening> openings, const Surface& s) {
    for (auto& p : Pieces(x0, x1, y0, y1, std::move(openings)))
        Box(room, "walls", {p.a, p.y0, z - kWall / 2}, {p.b, p.y1, z + kWall / 2}, s, true, true);
}

void Builder::WallZ(const std::string& room, double x, double z0, double z1, double y0, double y1,
                    std::vector<Opening> openings, const Surface& s) {
    for (auto& p : Pieces(z0, z1, y0, y1, std::move(openings)))
        Box(room, "walls", {x - kWall / 2, p.y0, p.a}, {x + kWall / 2, p.y1, p.b}, s, true, true);
}

// Bounds come from the prop's own mesh, unturned and unplaced, so centre and size are local to the
// object and its position and rotation apply on top.
J& Builder::Prop(const std::string& id, const std::string& name, const std::string& prop, const Vec3& pos,
                 double rotY, const Surface& s, bool solid) {
    Mesh m = PropMesh(prop);
    Vec3 lo = m.Min(), hi = m.Max();
    J centre = V3((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
    J size = V3(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    J o;
    o["id"] = prefix_ + id;
    o["name"] = name;
    o["tag"] = s.tag;
    o["static"] = true;
    o["position"] = V3(pos[0], pos[1], pos[2]);
    if (rotY != 0) o["rotation"] = V3(0, rotY, 0);
    J comps = J::array();
    if (solid) comps.push_back({{"type", "BoxCollider"}, {"center", centre}, {"size", size}});
    comps.push_back({{"type", "MeshRenderer"},
                     {"mesh", "meshes/" + prop + ".gltf"},
                     {"texture", s.texture},
                     {"color", Rgba(s.color)},
                     {"boundsCenter", centre},
                     {"boundsSize", size}});
    o["components"] = comps;
    return Add(std::move(o));
}

// The light sits 0.15 below pos, under the housing, and the diffuser emits in the light's own
// colour.
void Builder::Lamp(const std::string& id, const std::string& name, const Vec3& pos,
                   const std::array<double, 4>& color, double intensity, double range) {
    J light;
    light["id"] = prefix_ + id;
    light["name"] = name;
    light["position"] = V3(pos[0], pos[1] - 0.15, pos[2]);
    light["components"] = J::array({{{"type", "Light"},
                                     {"lightType", "Point"},
                                     {"color", Rgba(color)},
                                     {"intensity", intensity},
                                     {"range", range}}});
    Add(std::move(light));
    Surface housing{"Metal", "textures/metal_panel.png", {0.35, 0.36, 0.38, 1}, 1};
    J& h = Prop(id + "_fixture", name + " fixture", "lamp", pos, 0, housing, false);
    // Index 0 is the renderer because the fixture is not solid; a solid prop has its collider
    // there. The reference h must be used before the next Add, which may move the list's elements.
    h["components"][0]["shadowCastingMode"] = "Off";
    J glow;
    glow["id"] = prefix_ + id + "_diffuser";
    glow["name"] = name + " diffuser";
    glow["parent"] = prefix_ + id + "_fixture";
    // An offset from the parent fixture, the same for every lamp.
    glow["position"] = V3(0, -0.075, 0);
    glow["scale"] = V3(0.84, 0.02, 0.24);
    glow["components"] = J::array({{{"type", "MeshRenderer"},
                                    {"mesh", "box"},
                                    {"shadowCastingMode", "Off"},
                                    {"color", Rgba({1, 1, 1, 1})},
                                    {"emissionColor", Rgba(color)},
                                    {"materialName", "EmissiveBulb"},
                                    {"materialFloatNames", J::array({"_EmissionFactor"})},
                                    {"materialFloatValues", J::array({1.5})}}});
    Add(std::move(glow));
}

// Nothing is prefixed here, so the caller supplies the full id.
J& Builder::Add(J object) {
    objects_.push_back(std::move(object));
    return objects_.back();
}

std::vector<OutFile> Builder::Finish(const std::string& fragmentPath) {
    std::vector<OutFile> out;
    std::vector<J> visuals;
    for (auto& g : groups_) {
        std::string path = meshDir_ + "/" + g.key + ".gltf";
        // Vertices are already in world space, which is why the object below gets no position.
        out.push_back({path, GltfText(g.mesh, g.key, g.surface.color)});
        Vec3 lo = g.mesh.Min(), hi = g.mesh.Max();
        J o;
        o["id"] = prefix_ + g.key + "_mesh";
        o["name"] = g.key + " mesh";
        o["static"] = true;
        J r = {{"type", "MeshRenderer"},
               {"mesh", path},
               {"texture", g.surface.texture},
               {"color", Rgba(g.surface.color)},
               {"boundsCenter", V3((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2)},
               {"boundsSize", V3(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2])}};
        if (!g.castShadows) r["shadowCastingMode"] = "Off";
        o["components"] = J::array({r});
        visuals.push_back(std::move(o));
    }
    // The visible meshes first, then the colliders and the rest.
    visuals.insert(visuals.end(), objects_.begin(), objects_.end());
    out.push_back({fragmentPath, FragmentText(visuals)});
    return out;
}

// An empty list still gives valid JSON, as the comma is written only between objects.
std::string FragmentText(const std::vector<J>& objects) {
    std::string s = "{\"objects\": [\n";
    for (std::size_t i = 0; i < objects.size(); ++i)
        s += "  " + objects[i].dump() + (i + 1 < objects.size() ? ",\n" : "\n");
    return s + "]}\n";
}

} // namespace facility_gen
