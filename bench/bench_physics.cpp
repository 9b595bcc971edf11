// Physics backend costs: rays in a furnished level, the trigger pass with many moving bodies, a character
// move.
#include "backends/bullet/physics_world.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using kestrin::bullet::BodyId;
using kestrin::bullet::PhysicsWorld;
using kestrin::bullet::RayHit;
using kestrin::bullet::ShapeDesc;

// glm takes the scalar part first, so the leading 1 is w: no rotation.
const glm::quat kIdentity(1, 0, 0, 0);

// Each draw advances the shared generator, so adding or removing one call shifts every value drawn
// after it and changes the scene a fixed seed gives.
float Uniform(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// The slab is 1 thick and centred at -0.5, which puts its top at y = 0. It carries the value 1,
// which the other colliders leave free.
void AddFloor(PhysicsWorld& world) {
    ShapeDesc floor;
    floor.size = {120, 1, 120};
    world.AddCollider(floor, {0, -0.5f, 0}, kIdentity, 0, false, 1, nullptr);
}

// 1,000 colliders of every primitive kind scattered over a 100 m square, a tenth of them triggers.
void Furnish(PhysicsWorld& world, std::mt19937& rng) {
    AddFloor(world);
    // The floor counts as the first of the thousand, so this adds 999, carrying the values 2 to
    // 1000.
    for (int i = 1; i < 1000; ++i) {
        ShapeDesc shape;
        shape.kind = ShapeDesc::Kind(i % 3);
        // Size, radius and height are drawn for every shape whatever its kind, so each collider
        // uses up the same number of draws.
        shape.size = {Uniform(rng, 0.3f, 3), Uniform(rng, 0.3f, 3), Uniform(rng, 0.3f, 3)};
        shape.radius = Uniform(rng, 0.2f, 1);
        shape.height = Uniform(rng, 1, 3);
        glm::vec3 pos(Uniform(rng, -50, 50), Uniform(rng, 0, 3), Uniform(rng, -50, 50));
        glm::quat rot = glm::angleAxis(Uniform(rng, 0, 6.28f), glm::vec3(0, 1, 0));
        world.AddCollider(shape, pos, rot, i % 8, i % 10 == 0, std::uintptr_t(i + 1), nullptr);
    }
    // A second of play, as in a running level, lets the broadphase settle its trees.
    for (int i = 0; i < 60; ++i)
        world.StepBodies(1.0f / 60.0f, nullptr);
}

void BM_Raycast(benchmark::State& state) {
    std::mt19937 rng(7);
    PhysicsWorld world;
    Furnish(world, rng);
    struct Ray {
        glm::vec3 origin, dir;
    };
    // The rays are drawn before the timed loop so that generating random numbers is not measured.
    std::vector<Ray> rays(1024);
    for (Ray& r : rays) {
        r.origin = {Uniform(rng, -50, 50), Uniform(rng, 0.5f, 3), Uniform(rng, -50, 50)};
        r.dir = {Uniform(rng, -1, 1), Uniform(rng, -0.2f, 0.2f), Uniform(rng, -1, 1)};
    }
    std::size_t i = 0, hits = 0;
    RayHit hit;
    for (auto _ : state) {
        // The mask wraps the index (1024 becomes 0) and works only while the ray count is a power
        // of two; change both together.
        const Ray& r = rays[i++ & 1023];
        hits += world.Raycast(r.origin, r.dir, 50, ~0u, false, hit, nullptr);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast);

// 500 trigger volumes on a grid and 200 kinematic bodies wandering among them.
struct TriggerScene {
    PhysicsWorld world;
    // Parallel to `homes`: the same index means the same body in both.
    std::vector<BodyId> movers;
    std::vector<glm::vec3> homes;

    TriggerScene() {
        AddFloor(world);
        ShapeDesc zone;
        zone.size = {3, 3, 3};
        // Rows of 23 zones, 4.5 apart. Zone 499 has column 16 and row 21, so it stands at x = 22,
        // z = 44.5.
        for (int i = 0; i < 500; ++i)
            world.AddCollider(zone, {-50 + 4.5f * float(i % 23), 1.5f, -50 + 4.5f * float(i / 23)}, kIdentity,
                              0, true, std::uintptr_t(100 + i), nullptr);
        std::mt19937 rng(11);
        ShapeDesc body;
        body.kind = ShapeDesc::Kind::Capsule;
        body.radius = 0.4f;
        body.height = 1.8f;
        for (int i = 0; i < 200; ++i) {
            glm::vec3 home(Uniform(rng, -50, 50), 1, Uniform(rng, -50, 50));
            BodyId id = world.AddCollider(body, home, kIdentity, 1, false, std::uintptr_t(1000 + i), nullptr);
            world.MakeBody(id, 70, false, true, nullptr);
            movers.push_back(id);
            homes.push_back(home);
        }
    }

    // Places each body on a circle of radius 3 around its home, body i being i radians ahead of
    // body 0. The pose comes from the frame number and not from the last pose, so nothing drifts
    // and a frame always gives the same layout. One frame turns 0.05 radians, about 0.15 units of
    // travel.
    void Move(int frame) {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            float a = 0.05f * float(frame) + float(i);
            world.SetPose(movers[i], homes[i] + 3.0f * glm::vec3(std::cos(a), 0, std::sin(a)), kIdentity,
                          nullptr);
        }
    }
};

void BM_TriggerPass(benchmark::State& state) {
    TriggerScene scene;
    // Posed once, outside the timing: every pass then sees the same bodies at rest.
    scene.Move(0);
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pairs;
    for (auto _ : state) {
        scene.world.OverlappingTriggerPairs(pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = double(pairs.size());
}
BENCHMARK(BM_TriggerPass)->Unit(benchmark::kMicrosecond);

// A whole frame of it: every mover teleported, then the pass.
void BM_TriggerFrame(benchmark::State& state) {
    TriggerScene scene;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pairs;
    int frame = 0;
    for (auto _ : state) {
        scene.Move(++frame);
        scene.world.OverlappingTriggerPairs(pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_TriggerFrame)->Unit(benchmark::kMicrosecond);

void BM_MoveCharacter(benchmark::State& state) {
    std::mt19937 rng(7);
    PhysicsWorld world;
    Furnish(world, rng);
    // The centre starts at 0.9, half the height of 1.8, so the feet are at the floor's top.
    BodyId walker = world.AddCharacter(0.4f, 1.8f, {0, 0.9f, 0}, 0.3f, 45, 0.02f, {0, 0, 0}, 1, 1, nullptr);
    int frame = 0;
    for (auto _ : state) {
        // Turning 0.01 radians per step of 0.1 bends an unhindered path into a circle of radius
        // 10, closed after about 628 moves, so the walker stays within the level. The downward 0.1
        // keeps pressing it to the floor.
        float a = 0.01f * float(++frame);
        glm::vec3 p = world.MoveCharacter(walker, {0.1f * std::cos(a), -0.1f, 0.1f * std::sin(a)}, nullptr);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_MoveCharacter)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
