// The Menu's backdrop: a pump room of the facility, closed all round, for the camera to pan across.
#include "builder.h"
#include "content.h"

namespace facility_gen {

// Lays out a closed room 12 m square and 4.5 m high, then furnishes it with pumps, pipes, crates
// and two lamps. The surfaces come first because shell and props share them, and Finish comes
// last, once every piece has been handed to the Builder.
std::vector<OutFile> MenuBackdrop() {
    const Surface floor{"Metal", "textures/grating.png", {0.7, 0.7, 0.68, 1}, 1};
    const Surface wall{"Concrete", "textures/concrete.png", {0.7, 0.7, 0.66, 1}, 2.5};
    const Surface panel{"Metal", "textures/metal_panel.png", {0.55, 0.6, 0.62, 1}, 2};
    const Surface ceiling{"Concrete", "textures/concrete.png", {0.4, 0.4, 0.4, 1}, 3};
    const Surface machine{"Metal", "textures/metal_panel.png", {0.42, 0.5, 0.45, 1}, 1};
    const Surface steel{"Metal", "textures/metal_panel.png", {0.55, 0.56, 0.58, 1}, 1};
    const Surface crate{"Wood", "textures/wood.png", {0.85, 0.7, 0.5, 1}, 1};
    const Surface hazard{"Metal", "textures/hazard.png", {1, 1, 1, 1}, 1};
    Builder b("mb_", "meshes/menu");
    const std::string r = "backdrop";
    b.Floor(r, "floor", -6, -6, 6, 6, floor);
    b.Ceiling(r, -6, -6, 6, 6, 4.5, ceiling);
    b.WallX(r, -6, -6, 6, 0, 4.5, {}, wall);
    b.WallX(r, 6, -6, 6, 0, 4.5, {{2, 2, 2.4}}, panel);
    b.WallZ(r, -6, -6, 6, 0, 4.5, {}, panel);
    b.WallZ(r, 6, -6, 6, 0, 4.5, {}, wall);
    // Fills the opening {2, 2, 2.4} in the wall at 6: two metres wide about x = 2 gives 1 to 3,
    // and the height is 2.4. Move both together or the room is no longer closed.
    b.Solid(r, "door", {1, 0, 6.0}, {3, 2.4, 6.1}, steel);
    b.Solid(r, "stripe", {0.8, 2.45, 5.8}, {3.2, 2.6, 5.85}, hazard);
    b.Prop("machine_1", "Pump", "machine", {-4.6, 0, 2}, 90, machine, true);
    b.Prop("machine_2", "Pump", "machine", {-4.6, 0, -2}, 90, machine, true);
    b.Prop("machine_3", "Compressor", "machine", {3.5, 0, -4.6}, 0, machine, true);
    // The pipe mesh is 2 m long about its origin, so centres at -4, -2, 0, 2 and 4 join into one
    // run from -5 to 5 along each wall.
    for (int i = 0; i < 5; ++i) {
        b.Prop("pipe_w_" + std::to_string(i + 1), "Pipe", "pipe", {-5.65, 3.6, -4.0 + 2 * i}, 90, steel,
               false);
        b.Prop("pipe_s_" + std::to_string(i + 1), "Pipe", "pipe", {-4.0 + 2 * i, 3.9, -5.65}, 0, steel,
               false);
    }
    b.Prop("rail_1", "Railing", "railing", {-3.2, 0, 2}, 90, steel, true);
    b.Prop("rail_2", "Railing", "railing", {-3.2, 0, -2}, 90, steel, true);
    b.Prop("crate_1", "Crate", "crate", {4.6, 0.45, 3.8}, 10, crate, true);
    // Crates are 0.9 m cubes centred on their origin: 0.45 rests on the floor, and 0.9 + 0.45 =
    // 1.35 on top of crate_1.
    b.Prop("crate_2", "Crate", "crate", {4.7, 1.35, 3.9}, 35, crate, true);
    b.Prop("crate_3", "Crate", "crate", {4.5, 0.45, 2.7}, -8, crate, true);
    b.Prop("shelf", "Shelf", "shelf", {5.5, 0, -1}, -90, steel, true);
    b.Prop("tank_1", "Gas bottle", "tank", {-1.5, 0, -5.4}, 0, steel, true);
    b.Prop("tank_2", "Gas bottle", "tank", {-0.9, 0, -5.5}, 0, steel, true);
    b.Lamp("lamp_1", "Backdrop lamp", {-2, 4.5, 0}, {0.85, 0.92, 1, 1}, 1.2, 10);
    b.Lamp("lamp_2", "Backdrop lamp", {3, 4.5, 2}, {1, 0.55, 0.3, 1}, 0.8, 8);
    return b.Finish("scenes/menu/backdrop.json");
}

} // namespace facility_gen
