// A fair respawn: a player put back at a checkpoint's saved pose (or at the level's start) who stands still
// is not caught for at least ten seconds, whatever way the monster's patrol goes. The level is the shipped
// Facility with its real agents, navigation and triggers; the pose is stored as a save writes it and
// restored by the reload, and the seeds vary the patrol's random waypoints.
#include "game.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrin;
using kestrin::testing::World;
using kestrin::testing::WorldOptions;

namespace {

struct Respawn {
    const char* name;
    const char* checkpoint; // the volume walked into; null for the level's own start
    float side;             // -1: walked in from -z (the way through the level), +1: from +z (coming back)
    float across;           // where along the face, from -1 (its -x end) to 1 (its +x end)
};

// Where a save in this volume leaves the body: just outside its face on the side walked in from.
bool SavedPose(World& w, const Respawn& r, Vector3& pose) {
    GameObject* volume = w.Find(r.checkpoint);
    GameObject* player = w.Find("pl_player");
    if (!volume || !player) return false;
    auto* box = volume->GetComponent<BoxCollider>();
    auto* body = player->GetComponent<CharacterBody>();
    if (!box || !body) return false;
    Vector3 c = volume->transform().position();
    pose = Vector3(c.x + r.across * box->size.x / 2, player->transform().position().y,
                   c.z + r.side * (box->size.z / 2 + body->radius + 0.05f));
    return true;
}

} // namespace

TEST(Respawn, AStillPlayerAtEveryCheckpointHasTenSecondsBeforeTheMonster) {
    constexpr float kStill = 15; // seconds of game time standing still after the respawn
    const Respawn cases[] = {
        {"level start", nullptr, 0, 0},
        {"checkpoint 1 on the way in", "pr_checkpoint_1", -1, 0},
        {"checkpoint 1 on the way in, at its east end", "pr_checkpoint_1", -1, 1},
        {"checkpoint 1 on the way in, at its west end", "pr_checkpoint_1", -1, -1},
        {"checkpoint 1 coming back, at its east end", "pr_checkpoint_1", 1, 1},
        {"checkpoint 2 on the way in", "pr_checkpoint_2", -1, 0},
        {"checkpoint 2 coming back", "pr_checkpoint_2", 1, 0},
    };
    RegisterGameComponents();
    for (const Respawn& r : cases) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            WorldOptions o;
            o.seed = seed;
            World w(o);
            std::string err;
            Vector3 pose(0);
            if (r.checkpoint) {
                // The pose as the checkpoint stores it, then the level loaded afresh as the reload does.
                ASSERT_TRUE(w.LoadScene("Facility", &err)) << err;
                ASSERT_TRUE(SavedPose(w, r, pose)) << r.name;
                PlayerPrefs::SetFloat("KPX", pose.x);
                PlayerPrefs::SetFloat("KPY", pose.y);
                PlayerPrefs::SetFloat("KPZ", pose.z);
                Quaternion facing = r.side > 0 ? Euler(0, 180, 0) : Quaternion(1, 0, 0, 0);
                PlayerPrefs::SetFloat("KRX", facing.x);
                PlayerPrefs::SetFloat("KRY", facing.y);
                PlayerPrefs::SetFloat("KRZ", facing.z);
                PlayerPrefs::SetFloat("KRW", facing.w);
            }
            ASSERT_TRUE(w.LoadScene("Facility", &err)) << err;
            w.ClearEvents();
            w.StepSeconds(kStill);
            GameObject* player = w.Find("pl_player");
            ASSERT_NE(player, nullptr);
            double over = -1;
            for (auto& e : w.events())
                if (e.kind == "log" && (e.Get("message").find("caught Player") != std::string::npos ||
                                        e.Get("message").find("game over") != std::string::npos)) {
                    over = e.time;
                    break;
                }
            EXPECT_LT(over, 0) << r.name << ", seed " << seed << ": the game ended " << over
                               << " s after the respawn";
            if (r.checkpoint && over < 0) {
                Vector3 at = player->transform().position();
                EXPECT_NEAR(at.x, pose.x, 0.05f) << r.name;
                EXPECT_NEAR(at.z, pose.z, 0.05f) << r.name << ": the reload put the player at the saved pose";
            }
        }
    }
}
