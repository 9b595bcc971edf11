/*
 * Checks the round trip of player settings. A control's value event runs its Setting op, which
 * writes the choice to the prefs store under a key, and applier components read the same key while
 * frames run and impose the result on the engine, objects, text or audio. Controls read the store
 * while the scene loads and appliers act when the world steps, so tests write prefs before loading
 * and call Step before checking effects. All tests but the last load one JSON scene into a World
 * of their own; the last goes through the Menu and a level scene.
 */
#include "progress_fixture.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "progress/settings_appliers.h"
#include "progress/settings_controls.h"
#include "support/alloc_counter.h"

#include <cstdio>
#include <filesystem>

namespace kestrin::testing {
namespace {

// A settings menu and the appliers in one scene. Every dropdown starts at index 1 and has six entries, every
// engine setting and object starts away from the first column, so each control and applier must act to pass.
const char* kSettingsScene = R"({"objects": [
  {"id": "hud", "name": "HUD", "active": false, "components": []},
  {"id": "pad_xbox", "name": "Xbox", "components": []},
  {"id": "pad_ps4", "name": "Ps4", "components": []},
  {"id": "post", "name": "Post", "components": [
    {"type": "PostProcessEffect", "enabled": false, "effect": "Bloom"}]},
  {"id": "post2", "name": "Post2", "components": [
    {"type": "PostProcessEffect", "enabled": false, "effect": "Vignette"}]},
  {"id": "music", "name": "Music", "tag": "Music", "components": [
    {"type": "AudioSource", "volume": 1, "playOnAwake": false}]},
  {"id": "music2", "name": "Music2", "tag": "Music", "components": [
    {"type": "AudioSource", "volume": 0.9, "playOnAwake": false}]},
  {"id": "label", "name": "Label", "components": [
    {"type": "Text", "text": "untranslated"},
    {"type": "GetIdioma", "Ing": "Hello", "Esp": "Hola", "Chin": "Ni hao", "Rus": "Privet", "Jap": "Konnichiwa"}]},
  {"id": "appliers", "name": "Appliers", "components": [
    {"type": "GetGraphics"}, {"type": "GetShadows"},
    {"type": "GetPost", "PostScripts": [{"object": "post", "component": "PostProcessEffect"},
                                        {"object": "post2", "component": "PostProcessEffect"}]},
    {"type": "GetHud", "Hud": {"object": "hud"}}, {"type": "GetFrames"},
    {"type": "GetAudioVolume", "Tags": "Music", "Key": "Kestrin_Music"}]},
  {"id": "d_graphics", "name": "Graphics", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_graphics", "component": "SaveGrapchis", "op": "Setting"}]},
    {"type": "SaveGrapchis", "Drop": {"object": "d_graphics", "component": "Dropdown"}}]},
  {"id": "d_shadows", "name": "Shadows", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_shadows", "component": "SaveShadows", "op": "Setting"}]},
    {"type": "SaveShadows", "Drop": {"object": "d_shadows", "component": "Dropdown"}}]},
  {"id": "d_post", "name": "Post", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_post", "component": "SavePost", "op": "Setting"}]},
    {"type": "SavePost", "Drop": {"object": "d_post", "component": "Dropdown"}}]},
  {"id": "d_hud", "name": "Hud", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_hud", "component": "SaveHud", "op": "Setting"}]},
    {"type": "SaveHud", "Drop": {"object": "d_hud", "component": "Dropdown"}}]},
  {"id": "d_fps", "name": "Fps", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_fps", "component": "SaveFrames", "op": "Setting"}]},
    {"type": "SaveFrames", "Drop": {"object": "d_fps", "component": "Dropdown"}}]},
  {"id": "d_idioma", "name": "Idioma", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_idioma", "component": "SaveIdioma", "op": "Setting"}]},
    {"type": "SaveIdioma", "Drop": {"object": "d_idioma", "component": "Dropdown"}}]},
  {"id": "d_gui", "name": "Gui", "components": [
    {"type": "Dropdown", "options": ["a", "b", "c", "d", "e", "f"], "value": 1,
     "onValueChanged": [{"object": "d_gui", "component": "SettingGui", "op": "Setting"}]},
    {"type": "SettingGui", "Xbox": {"object": "pad_xbox"}, "Ps4": {"object": "pad_ps4"},
     "Drop": {"object": "d_gui", "component": "Dropdown"}}]},
  {"id": "s_music", "name": "MusicSlider", "components": [
    {"type": "Slider", "value": 0.9,
     "onValueChanged": [{"object": "s_music", "component": "SaveAudio", "op": "Setting"}]},
    {"type": "SaveAudio", "Slid": {"object": "s_music", "component": "Slider"}, "Key": "Kestrin_Music"}]},
  {"id": "s_look", "name": "LookSlider", "components": [
    {"type": "Slider", "minValue": 10, "maxValue": 300, "value": 10,
     "onValueChanged": [{"object": "s_look", "component": "SaveSensPad", "op": "Setting"}]},
    {"type": "SaveSensPad", "Slid": {"object": "s_look", "component": "Slider"}, "Key": "Controller",
     "ValorPorDefecto": 100}]}
]})";

// Entry i here belongs to entry i of kIntKeys, and the rows of seven values in the tests follow
// the same order: graphics, shadows, post, HUD, frame rate, language, gamepad. Reordering one list
// alone would send values to the wrong setting, and the loops over these rows run to a fixed 7, so
// a new setting needs them changed too.
const char* kDropdowns[] = {"d_graphics", "d_shadows", "d_post", "d_hud", "d_fps", "d_idioma", "d_gui"};
// These strings must match, character for character, the keys the components use. A key spelled
// differently here would be written by the test and read by no control.
const char* kIntKeys[] = {"Kestrin_Graphics", "Kestrin_Sahadows", "Kestrin_Post", "Kestrin_HUD",
                          "Kestrin_FPS",      "Kestrin_Idioma",   "Kestrin_GUI"};

// Keeps no state between tests: each test builds its own World and passes it to the helpers.
class SettingsTest : public ProgressTest {
  protected:
    // Puts the engine away from the first column before the scene starts.
    static void Unsettle(World& w) {
        // Level 0, VeryHigh and 144 all differ from what an empty store leads to (2, High and 60),
        // so a passing check proves that an applier acted. The shadow resolution is set after the
        // level, so it ends as VeryHigh whatever the level call does to it.
        w.engine().render().SetQualityLevel(0);
        w.engine().render().quality.shadowResolution = ShadowResolution::VeryHigh;
        w.engine().app().targetFrameRate = 144;
    }
    // Looks the dropdown up on every call, so it stays usable after a scene is loaded again. The
    // result of Get is dereferenced unchecked, so id must name an object that has a Dropdown.
    static int DropValue(World& w, const char* id) { return Get<Dropdown>(w, id)->value; }
};

// With no keys stored, each control falls back to its default, moving the dropdowns from 1 to 0.
// That move must not run the Setting ops wired to onValueChanged, or opening the menu would write
// prefs; the final count of pref_write events guards this.
TEST_F(SettingsTest, FreshStoreShowsAndAppliesTheFirstColumn) {
    World w;
    Unsettle(w);
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    // Controls show their choice when created.
    for (const char* d : kDropdowns)
        EXPECT_EQ(DropValue(w, d), 0) << d;
    // No Step has run yet: the control itself hides both pads, which the scene starts as active,
    // while it is being created.
    EXPECT_FALSE(Active(w, "pad_xbox"));
    EXPECT_FALSE(Active(w, "pad_ps4"));
    EXPECT_FLOAT_EQ(Get<Slider>(w, "s_music")->value, 0.5f);
    // 100 comes from ValorPorDefecto in the scene, not from the slider, which starts at its
    // minimum of 10.
    EXPECT_FLOAT_EQ(Get<Slider>(w, "s_look")->value, 100);
    w.Step();
    RenderState& r = w.engine().render();
    // The stored index and the quality level run in opposite directions: index 0 gives level 2
    // here, and index 2 gives level 0 in the next test.
    EXPECT_EQ(r.quality.level, 2);
    EXPECT_EQ(r.quality.shadowResolution, ShadowResolution::High);
    EXPECT_TRUE(Get<PostProcessEffect>(w, "post")->enabled());
    EXPECT_TRUE(Get<PostProcessEffect>(w, "post2")->enabled());
    EXPECT_TRUE(Active(w, "hud"));
    EXPECT_EQ(w.engine().app().targetFrameRate, 60);
    EXPECT_EQ(Get<GetFrames>(w, "appliers")->Frames, 60);
    EXPECT_EQ(Get<Text>(w, "label")->text, "Hello");
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "music")->volume, 0.5f);
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "music2")->volume, 0.5f);
    // Both objects tagged Music are collected, although their sources start at different volumes,
    // 1 and 0.9.
    EXPECT_EQ(Get<GetAudioVolume>(w, "appliers")->Audios.size(), 2u);
    // Showing the menu stores nothing: the store stays fresh.
    EXPECT_EQ(w.Count("pref_write"), 0u);
}

TEST_F(SettingsTest, StoredValuesApplyAndControlsShowThem) {
    World w;
    Prefs& p = w.engine().prefs();
    // In kIntKeys order: graphics 2 gives level 0, shadows 1 gives Medium, post 1 and HUD 1 mean
    // off, frame rate 1 gives 30, language 3 picks the Rus text "Privet", and gamepad 2 shows only
    // the Ps4 object.
    const int stored[] = {2, 1, 1, 1, 1, 3, 2};
    for (int i = 0; i < 7; ++i)
        p.SetInt(kIntKeys[i], stored[i]);
    p.SetFloat("Kestrin_Music", 0.25f);
    p.SetFloat("Controller", 220);
    // Loading comes after the writes because controls take their value from the store at creation;
    // the dropdown and slider checks below run before any Step.
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DropValue(w, kDropdowns[i]), stored[i]) << kDropdowns[i];
    EXPECT_FLOAT_EQ(Get<Slider>(w, "s_music")->value, 0.25f);
    EXPECT_FLOAT_EQ(Get<Slider>(w, "s_look")->value, 220);
    w.Step();
    RenderState& r = w.engine().render();
    EXPECT_EQ(r.quality.level, 0);
    EXPECT_EQ(r.quality.shadowResolution, ShadowResolution::Medium);
    EXPECT_FALSE(Get<PostProcessEffect>(w, "post")->enabled());
    EXPECT_FALSE(Active(w, "hud"));
    EXPECT_EQ(w.engine().app().targetFrameRate, 30);
    EXPECT_EQ(Get<Text>(w, "label")->text, "Privet");
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "music")->volume, 0.25f);
    EXPECT_FALSE(Active(w, "pad_xbox"));
    EXPECT_TRUE(Active(w, "pad_ps4"));
}

// Appliers override other changes every frame, and pick up a change of the store in the next frame.
TEST_F(SettingsTest, AppliersImposeTheStoreEveryFrame) {
    World w;
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    w.Step();
    // Each of these four values contradicts the empty store's defaults: level 1 against 2, 200
    // against 60, volume 1 against 0.5, and a hidden HUD against a shown one. One Step has to
    // bring all of them back.
    w.engine().render().SetQualityLevel(1);
    w.engine().app().targetFrameRate = 200;
    Get<AudioSource>(w, "music")->volume = 1;
    w.Find("hud")->SetActive(false);
    w.Step();
    EXPECT_EQ(w.engine().render().quality.level, 2);
    EXPECT_EQ(w.engine().app().targetFrameRate, 60);
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "music")->volume, 0.5f);
    EXPECT_TRUE(Active(w, "hud"));
    // A source that gains the tag later is covered from the next frame.
    GameObject* late = w.Create("late");
    // The source is added before the object gets its tag, and both happen after the appliers have
    // already run a frame, so a list of tagged sources built once at the start would miss it.
    auto* src = w.Add<AudioSource>(late);
    src->volume = 1;
    late->SetTag("Music");
    // Goes the whole way round: the slider's event makes SaveAudio store 0.75 under Kestrin_Music,
    // and GetAudioVolume reads that key in the next Step.
    Get<Slider>(w, "s_music")->SetValue(0.75f);
    w.Step();
    EXPECT_FLOAT_EQ(src->volume, 0.75f);
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "music")->volume, 0.75f);
}

// Stored integers outside an encoding change nothing: controls keep their level-data index, appliers leave
// the engine, the objects and the text as they were.
TEST_F(SettingsTest, StoredValuesOutsideTheEncodingsChangeNothing) {
    // The first row holds the smallest value past each encoding: 3 for graphics, shadows and
    // gamepad, 2 for post, HUD and frame rate, and 5 for language, whose five texts use 0 to 4.
    // The second row tests below zero and the third well above the range.
    const int cases[][7] = {{3, 3, 2, 2, 2, 5, 3}, {-1, -1, -1, -1, -1, -1, -1}, {99, 7, 9, 42, 60, 8, 11}};
    for (const auto& values : cases) {
        SCOPED_TRACE(::testing::Message() << "graphics " << values[0]);
        World w;
        Unsettle(w);
        for (int i = 0; i < 7; ++i)
            w.engine().prefs().SetInt(kIntKeys[i], values[i]);
        ASSERT_TRUE(w.LoadText(kSettingsScene));
        // Several frames are run, so an applier that changes something only after its first Update
        // would be noticed as well.
        w.Step(3);
        for (const char* d : kDropdowns)
            EXPECT_EQ(DropValue(w, d), 1) << d;
        RenderState& r = w.engine().render();
        EXPECT_EQ(r.quality.level, 0);
        EXPECT_EQ(r.quality.shadowResolution, ShadowResolution::VeryHigh);
        EXPECT_FALSE(Get<PostProcessEffect>(w, "post")->enabled());
        EXPECT_FALSE(Active(w, "hud"));
        EXPECT_EQ(w.engine().app().targetFrameRate, 144);
        // Frames follows the engine's target rate even when the stored index selects none, hence
        // 144 from Unsettle rather than 0 or 60.
        EXPECT_EQ(Get<GetFrames>(w, "appliers")->Frames, 144);
        EXPECT_EQ(Get<Text>(w, "label")->text, "untranslated");
        EXPECT_TRUE(Active(w, "pad_xbox"));
        EXPECT_TRUE(Active(w, "pad_ps4"));
        // Valor keeps the raw stored number, for example 5, -1 or 8, even though no text is chosen
        // for it.
        EXPECT_EQ(Get<GetIdioma>(w, "label")->Valor, values[5]);
    }
}

// Graphics, shadows and post-processing store only known choices; the others store whatever index is chosen.
TEST_F(SettingsTest, OnlySomeControlsCheckTheChosenIndex) {
    struct Case {
        const char* dropdown;
        const char* key;
        int chosen;
        bool stored;
    };
    // Index 3 for graphics or shadows and 2 for post are the first unknown choices and must not
    // reach the store. The HUD, frame rate, language and gamepad rows also pick unknown indices,
    // yet those are stored.
    const Case cases[] = {
        {"d_graphics", "Kestrin_Graphics", 3, false},
        {"d_graphics", "Kestrin_Graphics", 2, true},
        {"d_shadows", "Kestrin_Sahadows", 3, false},
        {"d_shadows", "Kestrin_Sahadows", 2, true},
        {"d_post", "Kestrin_Post", 2, false},
        {"d_post", "Kestrin_Post", 1, true},
        {"d_hud", "Kestrin_HUD", 2, true},
        {"d_fps", "Kestrin_FPS", 2, true},
        {"d_idioma", "Kestrin_Idioma", 5, true},
        {"d_gui", "Kestrin_GUI", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dropdown << " " << c.chosen);
        World w;
        ASSERT_TRUE(w.LoadText(kSettingsScene));
        w.Step();
        Get<Dropdown>(w, c.dropdown)->SetValue(c.chosen);
        // The fallback -7 is no row's chosen index, so getting it back means that the key was
        // never written.
        EXPECT_EQ(w.engine().prefs().GetInt(c.key, -7), c.stored ? c.chosen : -7);
    }
}

// Index 2 selects no rate, so the target stays at whatever was applied last. Choosing 1 first
// makes that 30, which tells "left alone" apart from a fall back to the default 60.
TEST_F(SettingsTest, FrameRateIndexTwoIsStoredAndLeavesTheTarget) {
    World w;
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    Get<Dropdown>(w, "d_fps")->SetValue(1);
    w.Step();
    EXPECT_EQ(w.engine().app().targetFrameRate, 30);
    Get<Dropdown>(w, "d_fps")->SetValue(2);
    EXPECT_EQ(w.engine().prefs().GetInt("Kestrin_FPS", -1), 2);
    w.Step(3);
    EXPECT_EQ(w.engine().app().targetFrameRate, 30);
    EXPECT_EQ(Get<GetFrames>(w, "appliers")->Frames, 30);
}

TEST_F(SettingsTest, GamepadObjectsFollowTheStoredStyle) {
    struct Case {
        bool stored;
        int value;
        int index;
        bool xbox, ps4;
    };
    // Both objects start shown and the dropdown at index 1; an unknown style leaves all three alone.
    const Case cases[] = {{false, 0, 0, false, false},
                          {true, 0, 0, false, false},
                          {true, 1, 1, true, false},
                          {true, 2, 2, false, true},
                          {true, 3, 1, true, true}};
    // No Step is called in this loop: the dropdown index and both objects must be settled by
    // loading alone. In the first row the value is unused, because nothing is stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << " value " << c.value);
        World w;
        if (c.stored) w.engine().prefs().SetInt("Kestrin_GUI", c.value);
        ASSERT_TRUE(w.LoadText(kSettingsScene));
        EXPECT_EQ(DropValue(w, "d_gui"), c.index);
        EXPECT_EQ(Active(w, "pad_xbox"), c.xbox);
        EXPECT_EQ(Active(w, "pad_ps4"), c.ps4);
    }
}

TEST_F(SettingsTest, GamepadObjectsChangeAtOnceAndWhenTheMenuIsNextCreated) {
    World w;
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    auto* d = Get<Dropdown>(w, "d_gui");
    const struct {
        int chosen;
        bool xbox, ps4;
    } steps[] = {{1, true, false}, {2, false, true}, {0, false, false}, {5, false, false}, {1, true, false}};
    // Every step differs from the one before, so each SetValue is a real change. Index 5 is
    // unknown: both objects stay hidden as index 0 left them, while Valor still takes the 5. The
    // closing 1 is what the reloaded menu must find in the store.
    for (const auto& s : steps) {
        d->SetValue(s.chosen);
        EXPECT_EQ(Active(w, "pad_xbox"), s.xbox) << s.chosen;
        EXPECT_EQ(Active(w, "pad_ps4"), s.ps4) << s.chosen;
        EXPECT_EQ(Get<SettingGui>(w, "d_gui")->Valor, s.chosen);
    }
    w.Step();
    // The menu made again shows the Xbox style again.
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    EXPECT_EQ(DropValue(w, "d_gui"), 1);
    EXPECT_TRUE(Active(w, "pad_xbox"));
    EXPECT_FALSE(Active(w, "pad_ps4"));
}

TEST_F(SettingsTest, SlidersStoreTheirValueUnderTheirKey) {
    World w;
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    Get<Slider>(w, "s_music")->SetValue(0.3f);
    Get<Slider>(w, "s_look")->SetValue(250);
    // The fallback of -1 lies outside both sliders' values, so a missing write cannot pass for a
    // stored one.
    EXPECT_FLOAT_EQ(w.engine().prefs().GetFloat("Kestrin_Music", -1), 0.3f);
    EXPECT_FLOAT_EQ(w.engine().prefs().GetFloat("Controller", -1), 250);
    EXPECT_FLOAT_EQ(Get<SaveSensPad>(w, "s_look")->Valor, 250);
}

// The appliers read the store every frame; that read and their effect must not allocate.
TEST_F(SettingsTest, AppliersDoNotAllocatePerFrame) {
    World w;
    w.sounds().recording = false;
    ASSERT_TRUE(w.LoadText(kSettingsScene));
    // Two frames run first, so that one-time work such as starting components and collecting
    // tagged sources is finished before counting begins.
    w.Step(2);
    // Holds borrowed pointers; the objects keep ownership, so the scene must stay loaded while the
    // list is in use. It is filled before the count, since growing the vector allocates.
    std::vector<Component*> appliers;
    for (auto& c : w.Find("appliers")->components())
        appliers.push_back(c.get());
    // GetIdioma sits on the label instead of the appliers object, so it has to be added by hand.
    appliers.push_back(Get<GetIdioma>(w, "label"));
    // Calls Update directly instead of Step, which keeps the rest of the frame's work out of the
    // count. Ten rounds over seven components make 70 calls, and even one allocation among them
    // fails the test.
    EXPECT_EQ(CountAllocations([&] {
                  for (int i = 0; i < 10; ++i)
                      for (Component* c : appliers)
                          c->Update();
              }),
              0u);
}

// A choice made in the Menu holds in a level from the level's first frame.
TEST_F(SettingsTest, MenuChoiceAppliesInTheLevelFromItsFirstFrame) {
    World w;
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    // These choices lead to level 0, Low shadows, effects off, 30 frames per second and the
    // Spanish text in the level.
    Get<Dropdown>(w, "mn_set_graphics")->SetValue(2);
    Get<Dropdown>(w, "mn_set_shadows")->SetValue(2);
    Get<Dropdown>(w, "mn_set_post")->SetValue(1);
    Get<Dropdown>(w, "mn_set_fps")->SetValue(1);
    Get<Dropdown>(w, "mn_set_language")->SetValue(1);
    Get<Slider>(w, "mn_set_music")->SetValue(0.2f);
    w.Step();
    // Undo what the Menu's own appliers did, so only the level's can pass.
    w.engine().render().SetQualityLevel(2);
    w.engine().render().quality.shadowResolution = ShadowResolution::High;
    w.engine().app().targetFrameRate = -1;
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    // Exactly one Step: more frames would hide an applier that acts late.
    w.Step();
    EXPECT_EQ(w.engine().render().quality.level, 0);
    EXPECT_EQ(w.engine().render().quality.shadowResolution, ShadowResolution::Low);
    EXPECT_EQ(w.engine().app().targetFrameRate, 30);
    EXPECT_FALSE(Get<PostProcessEffect>(w, "pr_post_bloom")->enabled());
    EXPECT_FALSE(Get<PostProcessEffect>(w, "pr_post_vignette")->enabled());
    EXPECT_EQ(Get<Text>(w, "pr_hud_objective")->text, "Encuentra la salida de la instalación");
    EXPECT_FLOAT_EQ(Get<AudioSource>(w, "pr_music")->volume, 0.2f);

    // The HUD choice too, in a fresh visit of the level.
    w.engine().prefs().SetInt("Kestrin_HUD", 1);
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    // The level's HUD starts active and is still so after loading; GetHud hides it during the
    // first frame. The pair of checks around Step shows that the change comes from the applier and
    // not from the scene data.
    EXPECT_TRUE(Active(w, "pr_hud"));
    w.Step();
    EXPECT_FALSE(Active(w, "pr_hud"));
}

} // namespace
} // namespace kestrin::testing
