// Level-data faults never crash the game: every scene of the catalogue, with a share of its references
// emptied and its lists cut short, loads with warnings and runs.
#include "game.h"
#include "platform/input.h"
#include "platform/json_util.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

using namespace kestrin;
using Json = nlohmann::json;

namespace {

// A reference has the key "object", perhaps "component", and nothing else. One further key makes
// it ordinary data, which Damage descends into instead of emptying.
bool IsReference(const Json& v) {
    if (!v.is_object() || !v.contains("object")) return false;
    for (auto& [k, x] : v.items())
        if (k != "object" && k != "component") return false;
    return true;
}

// Two to four plain numbers count as a vector, which Damage leaves at full length.
bool IsVector(const Json& v) {
    if (!v.is_array() || v.size() < 2 || v.size() > 4) return false;
    for (auto& x : v)
        if (!x.is_number()) return false;
    return true;
}

// Empties about a third of the references and cuts lists short, deterministically from the seed.
void Damage(Json& v, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    if (v.is_object()) {
        for (auto& [k, x] : v.items()) {
            if (k == "type") continue;
            if (IsReference(x)) {
                if (u(rng) < 0.35) x = nullptr;
            } else {
                Damage(x, rng);
            }
        }
    } else if (v.is_array() && !IsVector(v)) {
        // Elements are damaged before the list is cut, so even those about to be dropped use up
        // random draws. Swapping the two steps would change what each seed produces.
        for (auto& x : v) {
            if (IsReference(x)) {
                if (u(rng) < 0.35) x = nullptr;
            } else {
                Damage(x, rng);
            }
        }
        // A list whose first element has an "op" key keeps its length, though its contents have
        // already been damaged above.
        bool bindings = !v.empty() && v[0].is_object() && v[0].contains("op");
        // The cut starts at an index from 0 to size - 1, so at least one element goes: of five, a
        // start of 2 keeps the first two, and 0 empties the list. The emptiness check also keeps
        // the modulo from dividing by zero.
        if (!bindings && !v.empty() && u(rng) < 0.4)
            v.erase(v.begin() + static_cast<long>(rng() % v.size()), v.end());
    }
}

// Merges the included fragments and the scene's own objects into one level, fragments first, so
// that Damage can reach them all. Of the other top-level keys only "navigation" is carried over.
Json Expanded(const std::string& scene) {
    std::string dir = kestrin::testing::ContentDir();
    std::string err;
    auto j = jsonutil::ReadFile(dir + "/scenes/" + scene + ".json", &err);
    EXPECT_TRUE(j) << err;
    Json out = {{"objects", Json::array()}};
    if (j->contains("navigation")) out["navigation"] = (*j)["navigation"];
    for (auto& inc : j->value("include", Json::array())) {
        auto f = jsonutil::ReadFile(dir + "/" + inc.get<std::string>(), &err);
        EXPECT_TRUE(f) << err;
        for (auto& o : (*f)["objects"])
            out["objects"].push_back(o);
    }
    for (auto& o : (*j)["objects"])
        out["objects"].push_back(o);
    return out;
}

} // namespace

TEST(LevelFaults, DamagedScenesLoadWithWarningsAndRun) {
    RegisterGameComponents();
    for (const char* scene : {"Facility", "Menu", "CharactersTest", "ScriptingTest", "AudioTest",
                              "PlayerTest", "ProgressTest", "Sample"}) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(scene) + " seed " + std::to_string(seed));
            Json level = Expanded(scene);
            std::mt19937 rng(seed);
            // Only components are damaged. Ids, parents and the other object fields stay as they
            // are.
            for (auto& o : level["objects"])
                if (o.contains("components"))
                    for (auto& c : o["components"])
                        Damage(c, rng);
            kestrin::testing::World w;
            std::string err;
            ASSERT_TRUE(w.LoadText(level.dump(), &err)) << err;
            // At least one warning shows that the damage reached something the loader or a
            // component reports.
            EXPECT_FALSE(w.engine().warnings().empty());
            auto& in = w.engine().input();
            in.SetManual(true);
            in.manual().controllers = {"Gamepad"};
            in.manual().keys = {"w", "left shift"};
            in.manual().axisOverrides = {{"Mouse X", 0.5f}};
            w.Step(240);
            in.manual().keys = {"s"};
            w.Step(120);
            // 240 and 120 steps make 360 frames, so no step was lost on the way.
            EXPECT_EQ(w.engine().frameCount(), 360u);
        }
    }
}
