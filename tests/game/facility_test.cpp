// The Facility as a whole: every fragment together loads without a warning, and the player stands on the
// floor.
#include "game.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "rendering/figure_rig.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

using namespace kestrin;

TEST(Facility, AllFragmentsLoadCleanAndThePlayerStandsOnTheFloor) {
    RegisterGameComponents();
    kestrin::testing::World w;
    std::string err;
    ASSERT_TRUE(w.LoadScene("Facility", &err)) << err;
    for (auto& m : w.engine().warnings())
        ADD_FAILURE() << m;
    w.Step(30);
    GameObject* body = w.engine().FindById("pl_player");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->CompareTag("Player"));
    EXPECT_TRUE(w.engine().FindById("pl_camera")->CompareTag("MainCamera"));
    EXPECT_TRUE(body->GetComponent<CharacterBody>()->isGrounded());
    EXPECT_NEAR(body->transform().position().z, -20.0f, 0.01f);
    // Each system of the level is there.
    for (const char* tag : {"NPC", "PeoplePath", "Character", "Monster", "Chekpoint", "Tank"})
        EXPECT_FALSE(w.engine().FindGameObjectsWithTag(tag).empty()) << tag;
}

TEST(Facility, EveryCatalogueSceneLoads) {
    RegisterGameComponents();
    kestrin::testing::World w;
    for (auto& name : w.engine().scenes().Catalogue()) {
        std::string err;
        EXPECT_TRUE(w.LoadScene(name, &err)) << name << ": " << err;
        w.Step(2);
    }
}

namespace {

const char* const kSurfaceTags[] = {"Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"};

bool IsSurfaceTag(const std::string& tag) {
    for (const char* t : kSurfaceTags)
        if (tag == t) return true;
    return false;
}

std::unique_ptr<kestrin::testing::World> LoadFacility() {
    RegisterGameComponents();
    auto w = std::make_unique<kestrin::testing::World>();
    std::string err;
    EXPECT_TRUE(w->LoadScene("Facility", &err)) << err;
    w->Step();
    return w;
}

} // namespace

// A navigation agent on the real Detour mesh finds its way from the quarters through the hall, the chamber's
// two doorways and the vent duct into the code room, without cutting through a wall.
TEST(Facility, NavigationAgentWalksFromTheQuartersToTheCodeRoomThroughTheDoors) {
    auto w = LoadFacility();
    GameObject* g = w->Create("Walker", Vector3(0, 0, -23));
    auto* agent = w->Add<NavAgent>(g);
    agent->radius = 0.4f;
    agent->speed = 3;
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(Vector3(0, 0, 5)));
    // The doorways the route must pass, as the planes crossed and the opening's half width about x = 0.
    const float doors[] = {-18, -8.2f, -3.8f, 1.2f};
    bool crossed[4] = {};
    Vector3 last = g->transform().position();
    for (int i = 0; i < 60 * 30 && !(g->transform().position().z > 4.5f && agent->remainingDistance() < 0.3f);
         ++i) {
        w->Step();
        Vector3 p = g->transform().position();
        for (int d = 0; d < 4; ++d)
            if ((last.z - doors[d]) * (p.z - doors[d]) <= 0 && last.z != p.z) {
                crossed[d] = true;
                EXPECT_LT(std::fabs(p.x), 1.0f) << "through the wall at z " << doors[d];
            }
        last = p;
    }
    Vector3 end = g->transform().position();
    EXPECT_NEAR(end.x, 0, 0.3f);
    EXPECT_NEAR(end.z, 5, 0.3f);
    for (int d = 0; d < 4; ++d)
        EXPECT_TRUE(crossed[d]) << "door at z " << doors[d];
}

// Footsteps sound as the floor looks: every solid collider of the level carries one of the six surface tags,
// and the footstep ray in each room finds the surface the room shows.
TEST(Facility, EverySurfaceCarriesAFootstepTagThatMatchesTheRoom) {
    auto w = LoadFacility();
    int solids = 0;
    for (Collider* c : w->engine().FindObjectsOfType<Collider>()) {
        GameObject& g = c->gameObject();
        if (c->isTrigger || g.GetComponentInParent<NavAgent>() || g.GetComponentInParent<CharacterBody>())
            continue;
        ++solids;
        EXPECT_TRUE(IsSurfaceTag(g.tag())) << g.name << " (" << g.id() << ") is tagged " << g.tag();
    }
    EXPECT_GT(solids, 100);

    const struct {
        const char* room;
        float x, z;
        const char* tag;
    } floors[] = {
        {"quarters", 0, -22, "Concrete"},
        {"machinery hall", 0, -13, "Metal"},
        {"hall by the pumps", -3.5f, -15, "Metal"},
        {"service corridor", 8.2f, -5, "Concrete"},
        {"lab", 9, 5, "Wood"},
        {"chamber", 0, -6, "Metal"},
        {"vent duct", 0, -1, "Metal"},
        {"code room", -2, 4, "Concrete"},
        {"tank corridor", 0, 10, "Concrete"},
        {"washroom", -3, 16, "Concrete"},
        {"washroom puddle", 0, 18.5f, "Water"},
        {"storage", 0, 27, "Wood"},
        {"security office", -10, 26, "Concrete"},
        {"exit corridor", 0, 35, "Concrete"},
        {"yard path", 0, 43, "Dirt"},
        {"yard grass", -5, 41, "Grass"},
    };
    for (auto& f : floors) {
        SCOPED_TRACE(f.room);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(f.x, 1.0f, f.z), Vector3(0, -1, 0), hit, 1.5f,
                                     PhysicsSystem::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
        EXPECT_EQ(hit.collider->gameObject().tag(), f.tag);
        EXPECT_NEAR(hit.point.y, 0, 0.02f);
    }
}

// The places the pictures are taken from are enclosed: from the eye, every level ray meets a wall (the
// longest view is back down the route's doorways from the code room) and the ray up meets a ceiling.
TEST(Facility, ThePlacesOfTheEyeAreEnclosed) {
    auto w = LoadFacility();
    const struct {
        const char* place;
        Vector3 eye;
        float ceiling;
    } places[] = {{"start", {0, 1.68f, -20}, 3.2f},
                  {"machinery hall", {0, 1.68f, -14}, 5},
                  {"chamber door", {0, 1.68f, -9.3f}, 5},
                  {"code panel", {0.6f, 1.68f, 5.8f}, 3.2f}};
    for (auto& p : places) {
        SCOPED_TRACE(p.place);
        for (int a = 0; a < 36; ++a) {
            float r = glm::radians(10.0f * a);
            RaycastHit hit;
            EXPECT_TRUE(Physics::Raycast(p.eye, Vector3(std::sin(r), 0, std::cos(r)), hit, 40,
                                         PhysicsSystem::kDefaultRaycastLayers,
                                         QueryTriggerInteraction::Ignore))
                << "open toward " << 10 * a << " degrees";
        }
        RaycastHit up;
        ASSERT_TRUE(Physics::Raycast(p.eye, Vector3(0, 1, 0), up, 10, PhysicsSystem::kDefaultRaycastLayers,
                                     QueryTriggerInteraction::Ignore));
        EXPECT_NEAR(up.point.y, p.ceiling, 0.05f);
    }
}

// Every mesh and texture a level names is a file of the content folder.
TEST(Facility, EveryMeshAndTextureNamedExists) {
    RegisterGameComponents();
    for (const char* scene : {"Facility", "Menu"}) {
        SCOPED_TRACE(scene);
        kestrin::testing::World w;
        std::string err;
        ASSERT_TRUE(w.LoadScene(scene, &err)) << err;
        int named = 0;
        for (MeshRenderer* r : w.engine().FindObjectsOfType<MeshRenderer>()) {
            for (const std::string* path : {&r->mesh, &r->texture}) {
                if (path->empty() || path->find('/') == std::string::npos) continue; // a primitive
                ++named;
                EXPECT_TRUE(std::filesystem::is_regular_file(kestrin::testing::ContentDir() + "/" + *path))
                    << r->gameObject().name << ": " << *path;
            }
        }
        EXPECT_GT(named, 20);
    }
}

// The figures are wired to their characters: the monster's legs swing as it walks off on patrol, the
// technician it kills lies down once his blood shows, and the player's figure stands on the floor under the
// camera.
TEST(Facility, FiguresFollowTheirCharacters) {
    auto w = LoadFacility();
    auto* monster = w->Find("fg_monster")->GetComponent<FigureRig>();
    auto* technician = w->Find("fg_technician")->GetComponent<FigureRig>();
    ASSERT_NE(monster, nullptr);
    ASSERT_NE(technician, nullptr);
    EXPECT_GT(w->Find("fg_technician_head")->transform().position().y, 1.5f);
    float widest = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        w->Step();
        Vector3 thigh = w->Find("fg_monster_l_hip")->transform().rotation() * Vector3(0, -1, 0);
        Vector3 down = w->Find("fg_monster")->transform().rotation() * Vector3(0, -1, 0);
        widest = std::max(widest, glm::degrees(std::acos(std::clamp(glm::dot(thigh, down), -1.0f, 1.0f))));
    }
    EXPECT_TRUE(w->Find("ch_civ_a_blood")->activeInHierarchy());
    EXPECT_TRUE(technician->dead);
    EXPECT_LT(w->Find("fg_technician_head")->transform().position().y, 0.5f);
    EXPECT_GT(monster->speed, 0.5f);
    EXPECT_GT(widest, 15);
    const float feet = w->Find("fg_player")->transform().position().y;
    EXPECT_NEAR(feet, 0, 0.05f);
    EXPECT_GT(w->Find("pl_camera")->transform().position().y,
              w->Find("fg_player_head")->transform().position().y);
}
