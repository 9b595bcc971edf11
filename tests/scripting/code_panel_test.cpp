/*
 * Checks the password panel, the collecting of tanks that opens a gate, and how a level full of
 * missing references loads and plays. Panel tests type into the input field or click a button and
 * compare the on/off state of six objects as one string. Collection tests send a body through
 * trigger volumes one visit at a time, then read the collector's count, the icon colours and the
 * gate objects. The last test compares the warnings given at load with a list, then lets the
 * faulty level run to see that no more appear.
 */
#include "platform/ui.h"
#include "scripting/code_panel.h"
#include "scripting_world.h"

namespace kestrin::testing {
namespace {

class CodePanelTest : public ScriptingTest {
  protected:
    void SetUp() override {
        // Only door and wall start active, so State() reads 001100 before any try. The light comes
        // after the null slot in ForActive, so its digit shows that the empty slot is passed over.
        Load(PlainJson("ok", false) + "," + PlainJson("err", false) + "," + PlainJson("door") + "," +
             PlainJson("wall") + "," + PlainJson("lift", false) + "," + PlainJson("light", false) + "," +
             R"({"id": "field", "name": "field", "components": [{"type": "InputField", "onEndEdit": [
                   {"object": "panel", "component": "CodeActivationObject", "op": "Action"}]}]},
                {"id": "skip", "name": "skip", "components": [{"type": "Button", "onClick": [
                   {"object": "panel", "component": "CodeActivationObject", "op": "Skip"}]}]},
                {"id": "panel", "name": "panel", "components": [{"type": "CodeActivationObject",
                   "Password": "Kx7q", "PasswordField": {"object": "field", "component": "InputField"},
                   "SyntaxCorrect": {"object": "ok"}, "SyntaxError": {"object": "err"},
                   "ForActive": [{"object": "lift"}, null, {"object": "light"}],
                   "ForDesactive": [{"object": "door"}, {"object": "wall"}]}]})");
        w.Step();
    }
    // Goes the way a player's input does: Submit raises onEndEdit, which the level wires to the
    // panel's Action. The text must be set first, as the panel compares what the field holds at
    // that moment.
    void Type(const std::string& text) {
        auto* f = Obj("field")->GetComponent<InputField>();
        f->SetText(text);
        f->Submit();
    }
    // One digit for each object in the order of the list, 1 for active. A wrong code from the
    // start gives 011100, error shown and door and wall still there, while the right one gives
    // 100011.
    std::string State() {
        std::string s;
        for (const char* id : {"ok", "err", "door", "wall", "lift", "light"})
            s += Active(id) ? '1' : '0';
        return s;
    }
};

TEST_F(CodePanelTest, OnlyTheExactTextOpens) {
    // ok err door wall lift light
    const std::pair<const char*, const char*> tries[] = {
        {"kx7q", "011100"}, {"KX7Q", "011100"}, {" Kx7q", "011100"}, {"Kx7q ", "011100"},
        {"Kx7", "011100"},  {"", "011100"},     {"Kx7q", "100011"},
    };
    // The right code has to come last. Nothing closes the panel again, so a wrong try after it
    // would read 010011 instead of 011100.
    for (auto& [text, want] : tries) {
        Type(text);
        EXPECT_EQ(State(), want) << '"' << text << '"';
        EXPECT_EQ(Obj("field")->GetComponent<InputField>()->text, text); // the field keeps what was typed
    }
}

TEST_F(CodePanelTest, ACorrectCodeRepeatsItsSwitchesAndHidesAnEarlierError) {
    Type("nope");
    EXPECT_EQ(State(), "011100");
    Type("Kx7q");
    EXPECT_EQ(State(), "100011");
    // Undoes two of the switches by hand, so that the second submit has something to change and a
    // panel that acted only once would fail.
    Obj("door")->SetActive(true);
    Obj("lift")->SetActive(false);
    Obj("field")->GetComponent<InputField>()->Submit(); // pressing again
    EXPECT_EQ(State(), "100011");
    Type("wrong");
    EXPECT_EQ(State(), "010011"); // an error after success switches nothing back
}

TEST_F(CodePanelTest, SkipAfterAWrongTryLeavesTheErrorShown) {
    Type("0000");
    Obj("skip")->GetComponent<Button>()->Click();
    // Skip switches the four level objects but neither message: the error stays on and the success
    // text stays off, where the right code would give 100011.
    EXPECT_EQ(State(), "010011");
}

TEST_F(CodePanelTest, WithoutItsFieldActionDoesNothingButSkipStillOpens) {
    Obj("panel")->GetComponent<CodeActivationObject>()->PasswordField.Reset();
    Type("Kx7q");
    // The same as the starting state: without a field even the right code shows neither success
    // nor error.
    EXPECT_EQ(State(), "001100");
    Obj("skip")->GetComponent<Button>()->Click();
    // The four level objects switch, and with no earlier try both messages stay off.
    EXPECT_EQ(State(), "000011");
}

// ---- Collection ----

const Vector3 kHome{0, 1, -15};

class CollectionTest : public ScriptingTest {
  protected:
    // Three tanks at z = 0, 4, 8, a crate (not a tank) at z = 12, a gate at z = 16.
    void LoadLevel(int costo, int icons, bool collectorOnParent = false) {
        // The two strings join differently. The sprite list stands alone in brackets, so its
        // commas go between entries, while each icon object ends in a comma because the player
        // follows. With no icons both stay empty and the JSON still holds together.
        std::string sprites, iconObjects;
        for (int i = 0; i < icons; ++i) {
            std::string id = "icon" + std::to_string(i + 1);
            sprites += std::string(i ? "," : "") + R"({"object": ")" + id + R"(", "component": "Image"})";
            iconObjects += R"({"id": ")" + id + R"(", "name": ")" + id +
                           R"(", "components": [{"type": "Image", "color": [0.5, 0.5, 0.5, 1]}]},)";
        }
        // The cost and the number of icons are set apart, so a test can make them disagree, such
        // as a cost of 3 with 2 icons.
        std::string collector = R"({"type": "Recolector", "Costo": )" + std::to_string(costo) +
                                R"(, "Sprites": [)" + sprites + "]}";
        std::string body = R"({"type": "CharacterBody", "radius": 0.4, "height": 1.8})";
        // With the collector on the parent, the collector and the moving body are two objects,
        // which tells a search up through the parents from a look at the body alone.
        std::string player =
            collectorOnParent
                ? R"({"id": "rig", "name": "rig", "components": [)" + collector +
                      R"(]}, {"id": "player", "name": "player", "tag": "Player", "parent": "rig", "position": [0, 1, -15], "components": [)" +
                      body + "]}"
                : R"({"id": "player", "name": "player", "tag": "Player", "position": [0, 1, -15], "components": [)" +
                      body + "," + collector + "]}";
        // Each volume reaches one unit either way along z, so centres 4 apart leave gaps of 2 and
        // a body of radius 0.4 touches one volume at a time. The text ends in a comma, so
        // something must follow it.
        auto volume = [](const std::string& id, const std::string& tag, float z) {
            return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "tag": ")" + tag +
                   R"(", "position": [0, 1, )" + std::to_string(z) +
                   R"(], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},)";
        };
        Load(iconObjects + player + "," + volume("tank1", "Tank", 0) + volume("tank2", "Tank", 4) +
             volume("tank3", "Tank", 8) + volume("crate", "Untagged", 12) +
             BodyJson("monster", "Monster", {5, 1, -15}) + "," + PlainJson("gateOpen", false) + "," +
             PlainJson("gateShut") + "," +
             R"({"id": "gate", "name": "gate", "position": [0, 1, 16], "components": [
                  {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                  {"type": "Checador", "ToActive": [{"object": "gateOpen"}, null], "ToDesactive": [{"object": "gateShut"}]}]})");
        w.Step();
    }
    // The first step notices the entry and the second the leave, without which a repeated visit
    // would not be a new entry. The bodies rest at different x so they do not stand in each other,
    // and both resting places lie outside the volumes.
    void Visit(float z, const std::string& body = "player") {
        MoveTo(body, {0, 1, z});
        w.Step();
        MoveTo(body, body == "player" ? kHome : Vector3(5, 1, -15));
        w.Step();
    }
    // The rig exists only when the collector sits on the parent, so finding it active tells which
    // object to ask.
    Recolector& Collector() { return *Obj(Active("rig") ? "rig" : "player")->GetComponent<Recolector>(); }
    Color Icon(int i) { return Obj("icon" + std::to_string(i))->GetComponent<Image>()->color; }
    bool GateOpen() { return Active("gateOpen") && !Active("gateShut"); }
};

// Grey is the colour the icons are loaded with and so means untouched. Black marks the last icon
// still to be earned, and white one that has been collected.
const Color kGrey{0.5f, 0.5f, 0.5f, 1}, kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

TEST_F(CollectionTest, IconsLightInCollectionOrderUpToTheCost) {
    LoadLevel(3, 3);
    EXPECT_EQ(Icon(1), kGrey); // only the last icon is blacked out at start
    EXPECT_EQ(Icon(2), kGrey);
    EXPECT_EQ(Icon(3), kBlack);

    Visit(8); // the third tank lights the first icon: icons follow the count, not the tank
    EXPECT_EQ(Collector().ValorActual, 1);
    EXPECT_EQ(Icon(1), kWhite);
    EXPECT_EQ(Icon(2), kGrey);
    Visit(12); // not a tank
    EXPECT_EQ(Collector().ValorActual, 1);
    Visit(8); // the same tank again counts again
    // Two tanks are enough for a count of 2 only because nothing remembers which ones were
    // visited: the third tank gave both.
    EXPECT_EQ(Collector().ValorActual, 2);
    EXPECT_EQ(Icon(2), kWhite);
    EXPECT_EQ(Icon(3), kBlack);
    Visit(0);
    EXPECT_EQ(Collector().ValorActual, 3);
    EXPECT_EQ(Icon(3), kWhite);
    Visit(4); // full: nothing more
    EXPECT_EQ(Collector().ValorActual, 3);
}

TEST_F(CollectionTest, TheGateNeedsTheFullCount) {
    LoadLevel(3, 3);
    Visit(0);
    Visit(4);
    Visit(16);
    // Two of the three needed, so the gate stays shut even for the player.
    EXPECT_FALSE(GateOpen());
    Visit(16, "monster"); // only the player opens it
    EXPECT_FALSE(GateOpen());
    Visit(8);
    // The count is now full, so only the monster's tag can keep the gate shut here. The earlier
    // monster visit came with the count at 2.
    Visit(16, "monster");
    EXPECT_FALSE(GateOpen());
    Visit(16);
    EXPECT_TRUE(GateOpen());
    // No once-only guard: a later entry switches again.
    Obj("gateShut")->SetActive(true);
    Visit(16);
    EXPECT_TRUE(GateOpen());
}

TEST_F(CollectionTest, TheGateFindsTheCollectorOnAnAncestorOfThePlayer) {
    LoadLevel(2, 2, true);
    // Makes sure the body has no collector of its own, or the gate opening below would prove
    // nothing about the search through the parents.
    ASSERT_EQ(Obj("player")->GetComponent<Recolector>(), nullptr);
    // The collector's object is not the body: the body's entries never reach it.
    Visit(0);
    Visit(4);
    EXPECT_EQ(Collector().ValorActual, 0);
    Visit(16);
    EXPECT_FALSE(GateOpen());
    // Set by hand to the cost of 2, since the body's visits cannot raise it in this arrangement.
    Collector().ValorActual = 2;
    Visit(16);
    EXPECT_TRUE(GateOpen());
}

TEST_F(CollectionTest, MoreCostThanIconsStillCounts) {
    LoadLevel(3, 2);
    EXPECT_EQ(Icon(1), kGrey); // no icon 3 to black out
    EXPECT_EQ(Icon(2), kGrey);
    Visit(0);
    Visit(4);
    Visit(8);
    // The third tank has no icon to light but still counts, and the gate goes by the count and not
    // by the icons.
    EXPECT_EQ(Collector().ValorActual, 3);
    EXPECT_EQ(Icon(1), kWhite);
    EXPECT_EQ(Icon(2), kWhite);
    Visit(16);
    EXPECT_TRUE(GateOpen());
}

TEST_F(CollectionTest, ACostBelowOneCountsNothingAndTintsNothing) {
    // With a cost of 0 the count is full from the start, so a visit adds nothing. There is no last
    // icon to black out either, which leaves both grey.
    LoadLevel(0, 2);
    EXPECT_EQ(Icon(1), kGrey);
    Visit(0);
    EXPECT_EQ(Collector().ValorActual, 0);
    EXPECT_EQ(Icon(1), kGrey);
}

} // namespace
} // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// Faulty level data loads with a warning naming the component and field, and plays without harm.
TEST_F(ScriptingTest, FaultyLevelDataIsReportedAtLoadAndTolerated) {
    // The player stands inside the volume from the start, so the faulty trigger components there
    // meet a real entry while the level plays, and not only the checks at load.
    Load(BodyJson("player", "Player", {0, 1, 0}) + "," + PlainJson("x") + "," +
         R"({"id": "v", "name": "v", "position": [0, 1, 0], "components": [
              {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
              {"type": "Cinematics", "CinematicTime": 1, "Gameplay": [null]},
              {"type": "CallAnimationScriptTrigger", "TagTo": "Player", "Sonido": {"UseSound": true}},
              {"type": "Descontaminator", "Particles": [null], "TimeToStart": 0.1},
              {"type": "TirggerActivator", "Targets": []},
              {"type": "Checador", "ToActive": [null, {"object": "x"}]}]},
            {"id": "u", "name": "u", "components": [
              {"type": "ActiveByCondition", "ForActive": [{"object": "x"}]},
              {"type": "SpawnGO", "Time": 0, "Points": []},
              {"type": "SetTagAtTime", "timer": 0.1},
              {"type": "StartRandomObjectActivator", "Content": [null]},
              {"type": "CodeActivationObject", "Password": "1"},
              {"type": "HoldToCinema"}]},
            {"id": "p2", "name": "p2", "components": [{"type": "Recolector", "Costo": 2, "Sprites": [null]}]})");
    // Parts of the messages, each naming the component and field. List slots count from 0, so
    // Checador.ToActive[0] is the null before the valid object.
    const char* expected[] = {
        "Cinematics.Gameplay[0]",
        "CallAnimationScriptTrigger.Anim",
        "CallAnimationScriptTrigger.Sonido.Source",
        "Descontaminator.Particles[0]",
        "Descontaminator.Voice",
        "TirggerActivator.Targets: empty",
        "Checador.ToActive[0]",
        "ActiveByCondition.TargetActivateCondition",
        "SpawnGO.GO",
        "SpawnGO.Points",
        "SpawnGO.Time",
        "SetTagAtTime.target",
        "StartRandomObjectActivator.Content[0]",
        "CodeActivationObject.PasswordField",
        "HoldToCinema.Director",
        "Recolector.Sprites: fewer icons",
    };
    // A copy, not a reference, so the size compared at the end is still the one from load time.
    std::vector<std::string> warnings = w.engine().warnings();
    for (const char* e : expected) {
        bool found = false;
        for (auto& m : warnings)
            found |= m.find(e) != std::string::npos;
        EXPECT_TRUE(found) << e;
    }
    // Goes over every warning, also those the list above does not name: each must say which file
    // and object it is about.
    for (auto& m : warnings)
        EXPECT_NE(m.find("test.json: object \""), std::string::npos) << m;
    // Long enough for the cinematic's one second and the two timers of 0.1 to run out with their
    // references missing.
    Seconds(2);
    // Nothing in the level calls these two, so they are called directly: Action without a field
    // and Skip without any objects to switch.
    Obj("u")->GetComponent<CodeActivationObject>()->Action();
    Obj("u")->GetComponent<CodeActivationObject>()->Skip();
    EXPECT_TRUE(Gone("v")); // the cinematic still waited and removed its volume
    EXPECT_EQ(w.engine().warnings().size(), warnings.size()); // nothing more said while playing
}

} // namespace
} // namespace kestrin::testing
