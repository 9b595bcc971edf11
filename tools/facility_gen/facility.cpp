// The Facility's rooms along the route from the quarters to the yard, with the side rooms.
//
//   yard          x -8..8    z 38..48   grass, a dirt path, the level exit
//   exit corridor x -1.2..1.2 z 32..38
//   storage       x -6..6    z 22..32   wood floor, shelves and crates; security office to the west
//   washroom      x -4..4    z 15..22   tiles, a puddle
//   tank corridor x -1.2..1.2 z 7.4..15 the three tanks, the collection gate at its end
//   code room     x -4..4    z 1.2..7.4 the code panel beside the lab door
//   vent duct     x -1.15..1.15 z -3.8..1.2 low, metal
//   chamber       x -2..2    z -8.2..-3.8 decontamination, a door at each end
//   machinery hall x -7..7   z -18..-8.2 grating floor, machines; service corridor east to the lab
//   quarters      x -4..4    z -26..-18 the start
#include "builder.h"
#include "content.h"

namespace facility_gen {

namespace {

// Fields are footstep tag, texture, tint and metres per texture repeat. The last one reaches only
// the merged boxes, as Prop does not read it; changing it on a surface used just for props, such
// as kCrate or kLocker, has no effect.
const Surface kConcreteFloor{"Concrete", "textures/concrete.png", {0.62, 0.62, 0.6, 1}, 2};
const Surface kConcreteWall{"Concrete", "textures/concrete.png", {0.78, 0.78, 0.74, 1}, 2.5};
const Surface kPaintedWall{"Concrete", "textures/concrete.png", {0.55, 0.62, 0.6, 1}, 2.5};
const Surface kCeiling{"Concrete", "textures/concrete.png", {0.45, 0.45, 0.45, 1}, 3};
const Surface kGrating{"Metal", "textures/grating.png", {0.75, 0.75, 0.72, 1}, 1};
const Surface kMetalWall{"Metal", "textures/metal_panel.png", {0.62, 0.66, 0.7, 1}, 2};
const Surface kMetalFloor{"Metal", "textures/metal_panel.png", {0.5, 0.52, 0.55, 1}, 1.5};
const Surface kHazard{"Metal", "textures/hazard.png", {1, 1, 1, 1}, 1};
// The footstep tags have no entry for tiles, so tiled floors count as Concrete.
const Surface kTilesFloor{"Concrete", "textures/tiles.png", {0.85, 0.88, 0.88, 1}, 2};
const Surface kTilesWall{"Concrete", "textures/tiles.png", {0.9, 0.92, 0.92, 1}, 2};
const Surface kWater{"Water", "textures/water.png", {0.7, 0.8, 0.85, 1}, 2};
const Surface kWood{"Wood", "textures/wood.png", {0.9, 0.85, 0.8, 1}, 2};
const Surface kGrass{"Grass", "textures/grass.png", {0.85, 0.95, 0.8, 1}, 2.5};
const Surface kDirt{"Dirt", "textures/dirt.png", {0.9, 0.85, 0.8, 1}, 2};
const Surface kCrate{"Wood", "textures/wood.png", {0.85, 0.7, 0.5, 1}, 1};
const Surface kMachine{"Metal", "textures/metal_panel.png", {0.42, 0.5, 0.45, 1}, 1};
const Surface kSteel{"Metal", "textures/metal_panel.png", {0.55, 0.56, 0.58, 1}, 1};
const Surface kLocker{"Metal", "textures/metal_panel.png", {0.3, 0.4, 0.55, 1}, 1};

// A lamp colour serves twice, for the point light and for the glow of its diffuser.
const std::array<double, 4> kCool{0.85, 0.92, 1, 1};
const std::array<double, 4> kWarm{1, 0.85, 0.65, 1};
const std::array<double, 4> kSick{0.75, 1, 0.8, 1};

// Neighbouring rooms share a wall line, and a doorway is cut by whichever room builds that wall.
// This room builds the one at z = -18 with the door to the hall, but only up to its own ceiling at
// 3.2.
void Quarters(Builder& b) {
    const std::string r = "quarters";
    b.Floor(r, "floor", -4, -26, 4, -18, kConcreteFloor);
    b.Ceiling(r, -4, -26, 4, -18, 3.2, kCeiling);
    b.WallX(r, -26, -4, 4, 0, 3.2, {}, kPaintedWall);
    b.WallZ(r, -4, -26, -18, 0, 3.2, {}, kPaintedWall);
    b.WallZ(r, 4, -26, -18, 0, 3.2, {}, kPaintedWall);
    b.WallX(r, -18, -4, 4, 0, 3.2, {{0, 2, 2.4}}, kPaintedWall);
    for (int i = 0; i < 3; ++i)
        b.Prop("quarters_locker_" + std::to_string(i + 1), "Locker", "locker", {-3.55, 0, -24.5 + 0.55 * i},
               90, kLocker, true);
    b.Prop("quarters_desk", "Desk", "desk", {2.9, 0, -24.6}, 0, kCrate, true);
    // Crates on the floor take y 0.45 where desks and lockers take 0, and a second layer adds 0.9.
    b.Prop("quarters_crate", "Crate", "crate", {3.2, 0.45, -21.2}, 15, kCrate, true);
    // The lamp's y equals the ceiling height, so the housing sits at the underside of the slab and
    // the light itself at 3.05. Changing a ceiling means moving its lamps too.
    b.Lamp("quarters_lamp", "Quarters lamp", {0, 3.2, -22}, kWarm, 1.2, 9);
}

// The hall is 5 high and the quarters 3.2, so the wall at z = -18 is put together from both rooms.
void MachineryHall(Builder& b) {
    const std::string r = "hall";
    b.Floor(r, "floor", -7, -18, 7, -8.2, kGrating);
    b.Ceiling(r, -7, -18, 7, -8.2, 5, kCeiling);
    b.WallX(r, -18, -7, -4, 0, 5, {}, kMetalWall);
    b.WallX(r, -18, 4, 7, 0, 5, {}, kMetalWall);
    // This strip stands on top of the quarters' wall and closes the gap from 3.2 to 5; the two
    // calls before it cover the sides at full height.
    b.WallX(r, -18, -4, 4, 3.2, 5, {}, kMetalWall);
    b.WallZ(r, -7, -18, -8.2, 0, 5, {}, kMetalWall);
    // The centre is a z coordinate here: the doorway runs from z -13.5 to -11.5, inside the
    // service corridor, which begins at -13.8.
    b.WallZ(r, 7, -18, -8.2, 0, 5, {{-12.5, 2, 2.4}}, kMetalWall);
    // This is also the chamber's wall on the hall side, with its entrance from x -1 to 1.
    b.WallX(r, -8.2, -7, 7, 0, 5, {{0, 2, 2.4}}, kMetalWall);
    // Machines along both sides, railings before them, pipes along the walls.
    b.Prop("hall_machine_1", "Pump", "machine", {-5.6, 0, -15.5}, 90, kMachine, true);
    b.Prop("hall_machine_2", "Pump", "machine", {-5.6, 0, -11.5}, 90, kMachine, true);
    b.Prop("hall_machine_3", "Compressor", "machine", {5.6, 0, -16}, -90, kMachine, true);
    for (int i = 0; i < 4; ++i)
        b.Prop("hall_rail_w_" + std::to_string(i + 1), "Railing", "railing", {-4.2, 0, -16.8 + 2.1 * i}, 90,
               kSteel, true);
    // Two railings here against four on the west side, at z -16.8 and -14.7. A third at -12.6
    // would stand in front of the doorway to the service corridor.
    for (int i = 0; i < 2; ++i)
        b.Prop("hall_rail_e_" + std::to_string(i + 1), "Railing", "railing", {4.2, 0, -16.8 + 2.1 * i}, 90,
               kSteel, true);
    // Pipes follow each other every 2 m, from z -17 to -9, at 0.2 m from the wall's inner face at
    // x 6.85. They hang above the 2.4 m doorway and have no colliders.
    for (int i = 0; i < 5; ++i) {
        b.Prop("hall_pipe_w_" + std::to_string(i + 1), "Pipe", "pipe", {-6.65, 4.1, -17.0 + 2 * i}, 90,
               kSteel, false);
        b.Prop("hall_pipe_e_" + std::to_string(i + 1), "Pipe", "pipe", {6.65, 3.8, -17.0 + 2 * i}, 90, kSteel,
               false);
    }
    for (int i = 0; i < 7; ++i)
        b.Prop("hall_pipe_n_" + std::to_string(i + 1), "Pipe", "pipe", {-6.0 + 2 * i, 4.4, -8.55}, 0, kSteel,
               false);
    b.Prop("hall_crate_1", "Crate", "crate", {5.6, 0.45, -10.3}, 0, kCrate, true);
    // Second layer: 1.35 is 0.45 plus 0.9, and the position is close to that of hall_crate_1 below
    // it.
    b.Prop("hall_crate_2", "Crate", "crate", {5.7, 1.35, -10.2}, 20, kCrate, true);
    b.Prop("hall_crate_3", "Crate", "crate", {5.5, 0.45, -9.2}, 5, kCrate, true);
    // A plate 3 cm thick, flush with the hall face of the wall, which lies at -8.2 - 0.15 = -8.35.
    // It begins 5 cm above the 2.4 m opening and reaches 0.4 m past it on both sides.
    b.Solid(r, "chamber_sign", {-1.4, 2.45, -8.38}, {1.4, 2.75, -8.35}, kHazard);
    b.Lamp("hall_lamp_1", "Hall lamp", {0, 5, -15.5}, kCool, 1.4, 12);
    b.Lamp("hall_lamp_2", "Hall lamp", {0, 5, -10.5}, kCool, 1.2, 10);
}

// Two rooms are built in turn, and changing r between them starts new mesh groups, so the lab's
// walls do not merge with the corridor's.
void ServiceCorridorAndLab(Builder& b) {
    std::string r = "service";
    b.Floor(r, "floor", 7, -13.8, 9.4, 1.2, kConcreteFloor);
    b.Ceiling(r, 7, -13.8, 9.4, 1.2, 3, kCeiling);
    b.WallX(r, -13.8, 7, 9.4, 0, 3, {}, kConcreteWall);
    b.WallZ(r, 9.4, -13.8, 1.2, 0, 3, {}, kConcreteWall);
    // Begins at -8.2 because the hall's east wall already covers x = 7 up to there.
    b.WallZ(r, 7, -8.2, 1.2, 0, 3, {}, kConcreteWall);
    b.Lamp("service_lamp_1", "Service corridor lamp", {8.2, 3, -9}, kSick, 0.7, 6);
    b.Lamp("service_lamp_2", "Service corridor lamp", {8.2, 3, -2}, kSick, 0.7, 6);
    r = "lab";
    b.Floor(r, "floor", 5, 1.2, 13, 10, kWood);
    b.Ceiling(r, 5, 1.2, 13, 10, 3.2, kCeiling);
    // This wall also ends the service corridor, which builds none of its own at z = 1.2. The
    // opening is centred on the corridor, (7 + 9.4) / 2 = 8.2, and spans x 7.2 to 9.2.
    b.WallX(r, 1.2, 5, 13, 0, 3.2, {{8.2, 2, 2.4}}, kPaintedWall);
    b.WallX(r, 10, 5, 13, 0, 3.2, {}, kPaintedWall);
    b.WallZ(r, 5, 1.2, 10, 0, 3.2, {}, kPaintedWall);
    b.WallZ(r, 13, 1.2, 10, 0, 3.2, {}, kPaintedWall);
    b.Prop("lab_desk_1", "Lab bench", "desk", {6.2, 0, 4}, 90, kSteel, true);
    b.Prop("lab_desk_2", "Lab bench", "desk", {11.8, 0, 5}, 90, kSteel, true);
    b.Prop("lab_shelf", "Lab shelf", "shelf", {9, 0, 9.5}, 0, kSteel, true);
    b.Prop("lab_tank", "Gas bottle", "tank", {12.5, 0, 9.4}, 0, kSteel, true);
    b.Lamp("lab_lamp", "Lab lamp", {9, 3.2, 5.5}, kCool, 1.2, 9);
}

// The wall at z = -8.2 belongs to the hall, so three walls are enough here.
void Chamber(Builder& b) {
    const std::string r = "chamber";
    b.Floor(r, "floor", -2, -8.2, 2, -3.8, kMetalFloor);
    // A part name of its own gives the grille its own mesh group; under the name floor it would be
    // drawn with the surface of the slab beneath. The top at 0.01 lifts it clear of that slab.
    b.Floor(r, "grille", -1, -7, 1, -5, kGrating, 0.01);
    b.Ceiling(r, -2, -8.2, 2, -3.8, 3, kCeiling);
    b.WallZ(r, -2, -8.2, -3.8, 0, 3, {}, kMetalWall);
    b.WallZ(r, 2, -8.2, -3.8, 0, 3, {}, kMetalWall);
    // The opening is 2.3 high, not the usual 2.4, to match the duct's ceiling behind it. The same
    // holds for the code room's door at the duct's other end.
    b.WallX(r, -3.8, -2, 2, 0, 3, {{0, 2, 2.3}}, kMetalWall);
    // spray nozzles along both walls
    for (int i = 0; i < 3; ++i) {
        // Gives -7.2, -6 and -4.8, even about the middle of the chamber at z = -6.
        double z = -7.2 + 1.2 * i;
        b.Prop("chamber_nozzle_l_" + std::to_string(i + 1), "Spray pipe", "pipe", {-1.75, 2.5, z}, 90, kSteel,
               false);
        b.Prop("chamber_nozzle_r_" + std::to_string(i + 1), "Spray pipe", "pipe", {1.75, 2.5, z}, 90, kSteel,
               false);
    }
    b.Lamp("chamber_lamp", "Chamber lamp", {0, 3, -6}, kCool, 1.0, 6);
}

// Both ends stay open because the chamber and the code room build the walls there. The side walls'
// inner faces lie at 1.15 - 0.15 = 1 from the middle, in line with the edges of the 2 m doorways.
void VentDuct(Builder& b) {
    const std::string r = "duct";
    b.Floor(r, "floor", -1.15, -3.8, 1.15, 1.2, kGrating);
    b.Ceiling(r, -1.15, -3.8, 1.15, 1.2, 2.3, kMetalWall);
    b.WallZ(r, -1.15, -3.8, 1.2, 0, 2.3, {}, kMetalWall);
    b.WallZ(r, 1.15, -3.8, 1.2, 0, 2.3, {}, kMetalWall);
    // Without colliders these pipes, at head height along one side, do not narrow the passage.
    for (int i = 0; i < 3; ++i)
        b.Prop("duct_pipe_" + std::to_string(i + 1), "Duct pipe", "pipe", {-0.85, 2.0, -2.6 + 2 * i}, 90,
               kSteel, false);
}

void CodeRoom(Builder& b) {
    const std::string r = "coderoom";
    b.Floor(r, "floor", -4, 1.2, 4, 7.4, kConcreteFloor);
    b.Ceiling(r, -4, 1.2, 4, 7.4, 3.2, kCeiling);
    // Closes the duct's end as well, so its lintel starts at the duct ceiling's height.
    b.WallX(r, 1.2, -4, 4, 0, 3.2, {{0, 2, 2.3}}, kConcreteWall);
    b.WallZ(r, -4, 1.2, 7.4, 0, 3.2, {}, kConcreteWall);
    b.WallZ(r, 4, 1.2, 7.4, 0, 3.2, {}, kConcreteWall);
    b.WallX(r, 7.4, -4, 4, 0, 3.2, {{0, 2, 2.4}}, kConcreteWall);
    // Flush with the room's face of the wall at z = 7.4, which lies at 7.25, and 5 cm above the
    // door opening. Moving or raising the door means moving this stripe.
    b.Solid(r, "door_stripe", {-1.2, 2.45, 7.2}, {1.2, 2.6, 7.25}, kHazard);
    b.Prop("coderoom_desk", "Desk", "desk", {-3.2, 0, 5.8}, 90, kCrate, true);
    b.Prop("coderoom_crate_1", "Crate", "crate", {3.35, 0.45, 2.0}, 0, kCrate, true);
    // Stands on coderoom_crate_1. Its y is 1.2 where a full crate in the second layer takes 1.35,
    // as this prop is the smaller one.
    b.Prop("coderoom_crate_2", "Crate", "crate_small", {3.3, 1.2, 2.1}, 30, kCrate, true);
    b.Lamp("coderoom_lamp", "Code room lamp", {0, 3.2, 4.3}, kCool, 1.1, 8);
}

// The code room's wall and the washroom's wall close the two ends, so only the long sides are
// built. The pipes run at 2.6 along the east side without colliders.
void TankCorridor(Builder& b) {
    const std::string r = "tanks";
    b.Floor(r, "floor", -1.2, 7.4, 1.2, 15, kConcreteFloor);
    b.Ceiling(r, -1.2, 7.4, 1.2, 15, 3, kCeiling);
    b.WallZ(r, -1.2, 7.4, 15, 0, 3, {}, kConcreteWall);
    b.WallZ(r, 1.2, 7.4, 15, 0, 3, {}, kConcreteWall);
    for (int i = 0; i < 3; ++i)
        b.Prop("tanks_pipe_" + std::to_string(i + 1), "Pipe", "pipe", {0.95, 2.6, 9.0 + 2 * i}, 90, kSteel,
               false);
}

// The three stall partitions share one mesh group but keep separate colliders. They are 5 cm
// thick, stand at z 16.3, 17.9 and 19.5, and end at x 3.85, the inner face of the east wall.
void Washroom(Builder& b) {
    const std::string r = "washroom";
    b.Floor(r, "floor", -4, 15, 4, 22, kTilesFloor);
    // The slab rises 1 cm above the tiles, so its Water collider is the upper one where the two
    // overlap and something coming down from above meets it first.
    b.Floor(r, "puddle", -1.3, 17.2, 1.6, 20.2, kWater, 0.01);
    b.Ceiling(r, -4, 15, 4, 22, 3, kCeiling);
    b.WallX(r, 15, -4, 4, 0, 3, {{0, 2, 2.4}}, kTilesWall);
    b.WallZ(r, -4, 15, 22, 0, 3, {}, kTilesWall);
    b.WallZ(r, 4, 15, 22, 0, 3, {}, kTilesWall);
    // stall partitions along the east wall
    for (int i = 0; i < 3; ++i)
        b.Solid(r, "stall", {2.6, 0, 16.3 + 1.6 * i}, {3.85, 2.1, 16.35 + 1.6 * i}, kTilesWall);
    b.Prop("washroom_bench", "Bench", "bench", {-3.5, 0, 18.5}, 90, kCrate, true);
    b.Lamp("washroom_lamp", "Washroom lamp", {0, 3, 18.5}, kSick, 0.9, 8);
}

void Storage(Builder& b) {
    std::string r = "storage";
    b.Floor(r, "floor", -6, 22, 6, 32, kWood);
    b.Ceiling(r, -6, 22, 6, 32, 4, kCeiling);
    b.WallX(r, 22, -6, 6, 0, 4, {{0, 2, 2.4}}, kConcreteWall);
    // This wall is shared with the security office and cuts its doorway from z 24 to 26. It is
    // built to the storage room's height of 4, above the office ceiling at 3.2.
    b.WallZ(r, -6, 22, 32, 0, 4, {{25, 2, 2.4}}, kConcreteWall);
    b.WallZ(r, 6, 22, 32, 0, 4, {}, kConcreteWall);
    b.WallX(r, 32, -6, 6, 0, 4, {{0, 2, 2.4}}, kConcreteWall);
    // The shelves stand at z 27.4 and 29.7, past the office doorway, which ends at 26.
    for (int i = 0; i < 2; ++i)
        b.Prop("storage_shelf_w_" + std::to_string(i + 1), "Shelf", "shelf", {-4.5, 0, 27.4 + 2.3 * i}, 90,
               kSteel, true);
    // Counts down from z 29 to 26.8 and 24.6, so shelf 1 is the one nearest the exit.
    for (int i = 0; i < 3; ++i)
        b.Prop("storage_shelf_e_" + std::to_string(i + 1), "Shelf", "shelf", {5.5, 0, 29 - 2.2 * i}, -90,
               kSteel, true);
    // The third entry rests on the first two: its x of -2.7 is midway between -3.2 and -2.2, and
    // its y is one layer up. Moving either lower crate means moving it as well.
    const Vec3 crates[] = {{-3.2, 0.45, 30.9}, {-2.2, 0.45, 31.1}, {-2.7, 1.35, 31.0},
                           {2.6, 0.45, 23.2},  {3.6, 0.45, 23.0},  {3.0, 0.45, 30.8}};
    int n = 0;
    for (auto& c : crates) {
        ++n;
        // The turn grows with the number, from 11 degrees for the first crate to 66 for the sixth.
        // Reordering the list therefore changes both ids and angles.
        b.Prop("storage_crate_" + std::to_string(n), "Crate", "crate", c, 11.0 * n, kCrate, true);
    }
    b.Lamp("storage_lamp_1", "Storage lamp", {0, 4, 25}, kWarm, 1.1, 9);
    b.Lamp("storage_lamp_2", "Storage lamp", {0, 4, 29.5}, kWarm, 1.0, 9);

    // The office starts its own mesh groups here and builds three walls, as the storage room's
    // west wall at x = -6 is its fourth.
    r = "office";
    b.Floor(r, "floor", -14, 22, -6, 32, kConcreteFloor);
    b.Ceiling(r, -14, 22, -6, 32, 3.2, kCeiling);
    b.WallX(r, 22, -14, -6, 0, 3.2, {}, kPaintedWall);
    b.WallX(r, 32, -14, -6, 0, 3.2, {}, kPaintedWall);
    b.WallZ(r, -14, 22, 32, 0, 3.2, {}, kPaintedWall);
    b.Prop("office_desk_1", "Security desk", "desk", {-12.5, 0, 23.3}, 0, kCrate, true);
    b.Prop("office_desk_2", "Security desk", "desk", {-8.2, 0, 31}, 180, kCrate, true);
    for (int i = 0; i < 4; ++i)
        b.Prop("office_locker_" + std::to_string(i + 1), "Locker", "locker", {-13.55, 0, 27 + 0.55 * i}, 90,
               kLocker, true);
    b.Lamp("office_lamp", "Office lamp", {-10, 3.2, 27}, kCool, 0.9, 9);
}

// The corridor's ends are closed by the storage wall at z = 32 and the yard wall at z = 38. The
// yard gets no ceiling, which leaves it open to the directional light added in FacilityLevel.
void ExitAndYard(Builder& b) {
    std::string r = "exit";
    b.Floor(r, "floor", -1.2, 32, 1.2, 38, kConcreteFloor);
    b.Ceiling(r, -1.2, 32, 1.2, 38, 3, kCeiling);
    b.WallZ(r, -1.2, 32, 38, 0, 3, {}, kConcreteWall);
    b.WallZ(r, 1.2, 32, 38, 0, 3, {}, kConcreteWall);
    r = "yard";
    b.Floor(r, "grass", -8, 38, 8, 48, kGrass);
    // The path overlaps the grass and lies 1 cm higher, with its own Dirt collider and mesh.
    b.Floor(r, "path", -1.5, 38, 1.5, 48, kDirt, 0.01);
    b.WallX(r, 38, -8, 8, 0, 4, {{0, 2, 2.4}}, kConcreteWall);
    b.WallZ(r, -8, 38, 48, 0, 4, {}, kConcreteWall);
    b.WallZ(r, 8, 38, 48, 0, 4, {}, kConcreteWall);
    b.WallX(r, 48, -8, 8, 0, 4, {}, kConcreteWall);
    b.Prop("yard_crate_1", "Crate", "crate", {-5, 0.45, 44}, 30, kCrate, true);
    b.Prop("yard_crate_2", "Crate", "crate", {5.5, 0.45, 41}, 60, kCrate, true);
}

} // namespace

// The order of the room calls sets the order of the mesh files and the numbers in the box ids, so
// swapping two rooms renames colliders. Prop and lamp ids are written out and do not shift. The
// moonlight goes through Add, which is why its id carries the lv_ prefix in full.
std::vector<OutFile> FacilityLevel() {
    Builder b("lv_", "meshes/facility");
    Quarters(b);
    MachineryHall(b);
    ServiceCorridorAndLab(b);
    Chamber(b);
    VentDuct(b);
    CodeRoom(b);
    TankCorridor(b);
    Washroom(b);
    Storage(b);
    ExitAndYard(b);
    // Moonlight over the yard; indoors the ceilings keep it out and the lamps light the rooms.
    b.Add({{"id", "lv_moon"},
           {"name", "Moonlight"},
           {"position", V3(0, 20, 43)},
           {"rotation", V3(55, 30, 0)},
           {"components", J::array({{{"type", "Light"},
                                     {"lightType", "Directional"},
                                     {"color", Rgba({0.55, 0.62, 0.8, 1})},
                                     {"intensity", 0.35},
                                     {"castShadows", true}}})}});
    // Must follow every room and the moonlight, because objects added after it would not be in the
    // result. The merged meshes come first in the list and level.json last.
    return b.Finish("scenes/facility/level.json");
}

} // namespace facility_gen
