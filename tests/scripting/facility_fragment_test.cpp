// The level's scripting fragment, walked through by a body moved along the route by hand.
#include "platform/ui.h"
#include "scripting/code_panel.h"
#include "scripting_world.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace kestrin::testing {
namespace {

TEST_F(ScriptingTest, FacilityFragmentPlaysAlongTheRoute) {
    std::ifstream in(ContentDir() + "/scenes/facility/scripting.json");
    ASSERT_TRUE(in) << "no scripting fragment";
    nlohmann::json level = nlohmann::json::parse(in);
    level["objects"].push_back(nlohmann::json::parse(R"({"id": "player", "name": "Player", "tag": "Player",
        "position": [0, 1, -18], "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8},
        {"type": "Recolector", "Costo": 3, "Sprites": [{"object": "sc_icon_1", "component": "Image"},
          {"object": "sc_icon_2", "component": "Image"}, {"object": "sc_icon_3", "component": "Image"}]}]})"));
    std::string err;
    ASSERT_TRUE(w.LoadText(level.dump(), &err)) << err;
    EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();

    Transform& body = Obj("player")->transform();
    auto walkTo = [&](float z) {
        while (body.position().z < z) {
            body.SetPosition(body.position() + Vector3(0, 0, 0.05f)); // 3 m/s
            w.Step();
        }
    };
    w.Step();
    EXPECT_TRUE(Active("sc_title_card"));
    EXPECT_FALSE(Active("sc_hud"));
    Seconds(3.1f);
    EXPECT_TRUE(Gone("sc_opening"));
    EXPECT_TRUE(Active("sc_hud"));

    walkTo(-13);
    EXPECT_TRUE(Active("sc_intercom_cutscene"));
    walkTo(-6); // into the chamber, and wait there for its doors
    Seconds(5.2f);
    EXPECT_EQ(CountFor("clip", "Chamber door out"), 1u);
    // The leaves stand open for the body to walk in and out.
    for (const char* leaf : {"sc_decon_door_in_leaf", "sc_decon_door_out_leaf"})
        EXPECT_GT(Obj(leaf)->transform().localPosition().x, 0.1f) << leaf;
    EXPECT_EQ(CountFor("particles", "Chamber spray left"), 2u); // started, then stopped

    walkTo(4.5f); // through the vent duct into the code room
    ASSERT_TRUE(Active("sc_code_ui"));
    GameObject* field = Obj("sc_code_field");
    w.engine().ui().ScriptedAction(*field, "submit", "1234", 0, {});
    EXPECT_TRUE(Active("sc_lab_door_open"));
    EXPECT_FALSE(Active("sc_lab_door_closed"));
    // Behind the body the chamber's doors have played "Close": their leaves slide shut.
    Seconds(1.6f);
    for (const char* leaf : {"sc_decon_door_in_leaf", "sc_decon_door_out_leaf"})
        EXPECT_LT(Obj(leaf)->transform().localPosition().x, 0.01f) << leaf;

    walkTo(16);
    EXPECT_EQ(Obj("player")->GetComponent<Recolector>()->ValorActual, 3);
    EXPECT_TRUE(Gone("sc_tank_1") && Gone("sc_tank_2") && Gone("sc_tank_3"));
    EXPECT_TRUE(Active("sc_gate_open"));
    EXPECT_FALSE(Active("sc_gate_closed"));
    EXPECT_TRUE(Active("sc_exit_sign"));
    EXPECT_EQ(Obj("sc_icon_3")->GetComponent<Image>()->color, Color(1, 1, 1, 1));
}

} // namespace
} // namespace kestrin::testing
