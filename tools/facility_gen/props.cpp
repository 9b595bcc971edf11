// The facility's props, each a mesh around its own origin (bottom on y = 0 unless said otherwise).
#include "props.h"
#include "content.h"
#include "mesh.h"

#include <stdexcept>

namespace facility_gen {

namespace {

Mesh Shelf() {
    Mesh m;
    for (double x : {-0.97, 0.93})
        for (double z : {-0.3, 0.26})
            m.Box({x, 0, z}, {x + 0.04, 2.0, z + 0.04}, 1.0);
    for (double top : {0.1, 0.65, 1.2, 1.75})
        m.Box({-1, top - 0.04, -0.3}, {1, top, 0.3}, 1.0);
    m.Box({-0.97, 0.1, 0.28}, {0.97, 1.95, 0.3}, 1.0); // back panel
    return m;
}

// A crate centred on its origin, with a frame of boards proud of its core.
Mesh Crate(double s) {
    Mesh m;
    double h = s / 2, b = s * 0.09, c = h - 0.012;
    m.Box({-c, -c, -c}, {c, c, c}, s);
    for (double x : {-h, h - b})
        for (double z : {-h, h - b})
            m.Box({x, -h, z}, {x + b, h, z + b}, s);
    for (double y : {-h, h - b}) {
        m.Box({-h, y, -h}, {h, y + b, -h + b}, s);
        m.Box({-h, y, h - b}, {h, y + b, h}, s);
        m.Box({-h, y, -h}, {-h + b, y + b, h}, s);
        m.Box({h - b, y, -h}, {h, y + b, h}, s);
    }
    return m;
}

Mesh Machine() {
    Mesh m;
    m.Box({-1, 0, -0.6}, {1, 1.4, 0.6}, 1.0);
    m.Box({-1.05, 0, -0.65}, {1.05, 0.12, 0.65}, 1.0); // plinth
    m.Cylinder({-0.35, 1.4, 0}, 0.45, 0.9, 20, 1.0);
    m.Dome({-0.35, 2.3, 0}, 0.45, 20, 5);
    m.Box({0.35, 1.4, -0.35}, {0.85, 1.9, 0.35}, 1.0); // motor housing
    m.CylinderX({0.85, 1.65, 0}, 0.12, 0.15, 12, 1.0); // shaft
    m.Box({-0.6, 0.6, -0.65}, {0.2, 1.1, -0.6}, 1.0);  // control panel on the front
    return m;
}

Mesh Tank() {
    Mesh m;
    m.Cylinder({0, 0, 0}, 0.22, 1.05, 20, 1.0);
    m.Dome({0, 1.05, 0}, 0.22, 20, 5);
    m.Cylinder({0, 1.25, 0}, 0.05, 0.12, 10, 1.0);
    m.Box({-0.09, 1.33, -0.02}, {0.09, 1.36, 0.02}, 1.0); // valve handle
    m.Cylinder({0, 0.0, 0}, 0.235, 0.06, 20, 1.0);        // foot ring
    m.Cylinder({0, 0.7, 0}, 0.228, 0.04, 20, 1.0);        // label band
    return m;
}

Mesh Pipe() {
    Mesh m;
    m.CylinderX({-1, 0, 0}, 0.1, 2.0, 16, 1.0);
    m.CylinderX({-1, 0, 0}, 0.14, 0.06, 16, 1.0);
    m.CylinderX({0.94, 0, 0}, 0.14, 0.06, 16, 1.0);
    return m;
}

Mesh Railing() {
    Mesh m;
    for (double x : {-1.0, 0.0, 1.0})
        m.Box({x - 0.025, 0, -0.025}, {x + 0.025, 1.05, 0.025}, 1.0);
    m.Box({-1.03, 1.0, -0.03}, {1.03, 1.06, 0.03}, 1.0);
    m.Box({-1.0, 0.5, -0.015}, {1.0, 0.54, 0.015}, 1.0);
    return m;
}

// A door leaf centred on its origin: 2 m wide, 2.3 m high, with a raised frame, kick plate and handle.
Mesh Door() {
    Mesh m;
    m.Box({-1, -1.15, -0.04}, {1, 1.15, 0.04}, 1.0);
    for (double z : {-0.05, 0.04}) {
        m.Box({-0.95, 0.3, z}, {-0.88, 1.05, z + 0.01}, 1.0);
        m.Box({0.88, 0.3, z}, {0.95, 1.05, z + 0.01}, 1.0);
        m.Box({-0.95, 0.98, z}, {0.95, 1.05, z + 0.01}, 1.0);
        m.Box({-0.95, 0.3, z}, {0.95, 0.37, z + 0.01}, 1.0);
        m.Box({-0.95, -1.15, z}, {0.95, -0.75, z + 0.01}, 1.0); // kick plate
    }
    m.Box({0.6, -0.1, -0.09}, {0.66, 0.3, -0.05}, 1.0);
    m.Box({0.6, -0.1, 0.05}, {0.66, 0.3, 0.09}, 1.0);
    return m;
}

// Bars across a 2 m by 2.3 m opening, centred on the origin.
Mesh Gate() {
    Mesh m;
    for (int i = 0; i <= 10; ++i) {
        double x = -0.95 + 0.19 * i;
        m.Cylinder({x, -1.15, 0}, 0.025, 2.3, 8, 1.0);
    }
    for (double y : {-1.1, 0.0, 1.05})
        m.Box({-1, y, -0.04}, {1, y + 0.08, 0.04}, 1.0);
    return m;
}

// A wall keypad centred on its origin, its front toward -Z.
Mesh CodePanel() {
    Mesh m;
    m.Box({-0.15, -0.22, -0.03}, {0.15, 0.22, 0.03}, 0.5);
    m.Box({-0.11, 0.08, -0.04}, {0.11, 0.18, -0.03}, 0.5); // screen
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            double x = -0.08 + 0.06 * c, y = 0.02 - 0.055 * r;
            m.Box({x - 0.022, y - 0.02, -0.05}, {x + 0.022, y + 0.02, -0.03}, 0.5);
        }
    return m;
}

// A ceiling strip light's housing; its diffuser is a separate glowing box under it.
Mesh Lamp() {
    Mesh m;
    m.Box({-0.45, -0.06, -0.14}, {0.45, 0.0, 0.14}, 1.0);
    m.Box({-0.47, -0.09, -0.15}, {-0.43, 0.0, 0.15}, 1.0);
    m.Box({0.43, -0.09, -0.15}, {0.47, 0.0, 0.15}, 1.0);
    return m;
}

Mesh Desk() {
    Mesh m;
    m.Box({-0.7, 0.72, -0.35}, {0.7, 0.77, 0.35}, 1.0);
    for (double x : {-0.66, 0.62})
        for (double z : {-0.31, 0.27})
            m.Box({x, 0, z}, {x + 0.04, 0.72, z + 0.04}, 1.0);
    m.Box({-0.66, 0.45, 0.27}, {0.66, 0.7, 0.31}, 1.0); // modesty panel
    return m;
}

Mesh Locker() {
    Mesh m;
    m.Box({-0.25, 0, -0.25}, {0.25, 1.9, 0.25}, 1.0);
    m.Box({-0.22, 1.55, -0.26}, {0.22, 1.62, -0.25}, 1.0); // vents
    m.Box({-0.22, 1.7, -0.26}, {0.22, 1.77, -0.25}, 1.0);
    m.Box({0.14, 0.9, -0.28}, {0.18, 1.1, -0.25}, 1.0); // handle
    return m;
}

Mesh Bench() {
    Mesh m;
    m.Box({-0.8, 0.4, -0.2}, {0.8, 0.45, 0.2}, 1.0);
    for (double x : {-0.7, 0.62})
        m.Box({x, 0, -0.16}, {x + 0.08, 0.4, 0.16}, 1.0);
    return m;
}

const char* const kNames[] = {"shelf", "crate", "crate_small", "machine", "tank", "pipe",   "railing",
                              "door",  "gate",  "code_panel",  "lamp",    "desk", "locker", "bench"};

} // namespace

Mesh PropMesh(const std::string& name) {
    if (name == "shelf") return Shelf();
    if (name == "crate") return Crate(0.9);
    if (name == "crate_small") return Crate(0.6);
    if (name == "machine") return Machine();
    if (name == "tank") return Tank();
    if (name == "pipe") return Pipe();
    if (name == "railing") return Railing();
    if (name == "door") return Door();
    if (name == "gate") return Gate();
    if (name == "code_panel") return CodePanel();
    if (name == "lamp") return Lamp();
    if (name == "desk") return Desk();
    if (name == "locker") return Locker();
    if (name == "bench") return Bench();
    throw std::runtime_error("no prop named " + name);
}

std::vector<OutFile> PropMeshes() {
    std::vector<OutFile> out;
    for (const char* n : kNames)
        out.push_back({std::string("meshes/") + n + ".gltf", GltfText(PropMesh(n), n, {0.8, 0.8, 0.8, 1})});
    return out;
}

} // namespace facility_gen
