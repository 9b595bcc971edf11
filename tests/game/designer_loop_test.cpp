// The level designer's loop in a window, driven through the window seam of the executable's frame loop: F5
// reloads the level from disk and puts the player back where they stood, a file that fails keeps the running
// scene and shows its error, and --watch reloads on a saved change by itself, once an editor's save is whole.
#include "designer_loop.h"
#include "file_watch.h"
#include "frame_loop.h"
#include "game.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "platform/window_backend.h"
#include "player/mouse_look.h"
#include "progress/pref_keys.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace kestrin;
using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// A window whose person does what the test says in each poll (frame numbers from 1).
class PersonWindow final : public WindowBackend {
  public:
    using Hands = std::function<void(long frame, DeviceState& live)>;
    explicit PersonWindow(Hands h) : hands_(std::move(h)) {}
    void Poll(DeviceState& live, WindowEvents&) override { hands_(++polls_, live); }
    void SetCursorLock(bool) override {}
    void Present() override {}
    int width() const override { return 1280; }
    int height() const override { return 720; }

  private:
    Hands hands_;
    long polls_ = 0;
};

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The player on a floor with a checkpoint pose saved elsewhere, a lamp whose place the designer edits, a
// survivor of scene loads, and a fragment of props.
std::string LevelFile(const std::string& lampAt, const std::string& extra = "") {
    return R"({"include": ["scenes/loop/props.json"], "objects": [
  {"id": "floor", "name": "Floor", "tag": "Concrete", "static": true, "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"id": "body", "name": "Player", "tag": "Player", "position": [0, 0.95, 0], "rotation": [0, 40, 0],
   "components": [
     {"type": "CharacterBody", "radius": 0.4, "height": 1.8},
     {"type": "Animator", "controller": "controllers/player.json"},
     {"type": "PlayerController", "PlatformConfig": "Windows",
      "Anim": {"object": "body", "component": "Animator"},
      "Controller": {"object": "body", "component": "CharacterBody"}},
     {"type": "CheckPoint"}]},
  {"id": "cam", "name": "Camera", "tag": "MainCamera", "parent": "body", "position": [0, 0.7, 0],
   "components": [{"type": "Camera"}, {"type": "MouseLook", "PlayerBody": {"object": "body"}, "XRotation": 20}]},
  {"id": "keeper", "name": "Keeper", "surviveSceneLoads": true},
  {"id": "lamp", "name": "Lamp", "position": )" +
           lampAt + "}" + extra + "]}";
}

std::string PropsFile(const std::string& crateAt) {
    return R"({"objects": [{"id": "crate", "name": "Crate", "position": )" + crateAt + "}]}";
}

// A content folder of its own: the game's settings, the level and its fragment.
fs::path MakeContent(const std::string& name) {
    fs::path dir = TempPath(name);
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes" / "loop");
    for (const char* f : {"tags.json", "input.json"})
        fs::copy_file(fs::path(ContentDir()) / f, dir / f);
    for (const char* folder : {"fonts", "controllers"})
        fs::copy(fs::path(ContentDir()) / folder, dir / folder, fs::copy_options::recursive);
    Write(dir / "scenes" / "Loop.json", LevelFile("[1, 2, 3]"));
    Write(dir / "scenes" / "loop" / "props.json", PropsFile("[0, 0, 4]"));
    return dir;
}

struct Pose {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Quaternion look{1, 0, 0, 0};
    float pitch = 0;
};

Pose PoseOf(Engine& e) {
    GameObject* body = e.FindById("body");
    GameObject* cam = e.FindById("cam");
    return {body->transform().position(), body->transform().rotation(), cam->transform().localRotation(),
            cam->GetComponent<MouseLook>()->XRotation};
}

void ExpectSamePose(const Pose& a, const Pose& b) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.position[i], b.position[i], 1e-3f) << "position " << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a.rotation[i], b.rotation[i], 1e-5f) << "rotation " << i;
        EXPECT_NEAR(a.look[i], b.look[i], 1e-5f) << "look " << i;
    }
    EXPECT_FLOAT_EQ(a.pitch, b.pitch);
}

std::size_t CountId(Engine& e, const std::string& id) {
    std::size_t n = 0;
    for (auto& g : e.objects())
        n += g->id() == id;
    return n;
}

std::size_t Reloads(World& w) {
    std::size_t n = 0;
    for (auto& ev : w.events())
        n += ev.kind == "scene_load" && ev.Get("mode") == "reload";
    return n;
}

class DesignerLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameComponents();
        content = MakeContent(std::string("loop-") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WorldOptions wo;
        wo.contentDir = content.string();
        world = std::make_unique<World>(wo);
        // A saved checkpoint elsewhere: a reload must not send the player there.
        Prefs& p = engine().prefs();
        p.SetFloat(prefkeys::kPosX, 7);
        p.SetFloat(prefkeys::kPosY, 0.95f);
        p.SetFloat(prefkeys::kPosZ, -6);
        std::string err;
        ASSERT_TRUE(engine().scenes().LoadNow("Loop", &err)) << err;
    }
    void TearDown() override {
        world.reset();
        fs::remove_all(content);
    }
    Engine& engine() { return world->engine(); }
    fs::path level() const { return content / "scenes" / "Loop.json"; }
    fs::path props() const { return content / "scenes" / "loop" / "props.json"; }

    // Runs frames in a window whose clock moves 1/60 s a frame; `after` hears each frame's number.
    long Run(long frames, PersonWindow::Hands hands, const std::function<void(long)>& after,
             bool watch = false) {
        engine().SetWindow(std::make_unique<PersonWindow>(std::move(hands)));
        Options o;
        o.mode = RunMode::Windowed;
        o.frames = frames;
        o.watch = watch;
        double now = 0;
        return RunFrameLoop(engine(), o, after, [&] { return now += 1.0 / 60.0; });
    }

    fs::path content;
    std::unique_ptr<World> world;
};

// The player walks and turns, the designer moves the lamp and presses F5: the new level runs with the
// player where they stood and looking where they looked, not at the saved checkpoint or the file's start.
TEST_F(DesignerLoopTest, F5ReloadsTheChangedLevelAndThePlayerKeepsTheirPose) {
    GameObject* oldLamp = nullptr;
    Pose before;
    bool checked = false;
    auto hands = [](long f, DeviceState& live) {
        if (f >= 5 && f < 45) live.keys.push_back("w");
        if (f >= 10 && f < 20) live.mouseDelta = Vector2(6, 3);
        if (f == 60) live.keys.push_back("f5");
    };
    Run(70, hands, [&](long f) {
        if (f == 2) {
            // The checkpoint put the body at its saved place in the first frame.
            EXPECT_NEAR(engine().FindById("body")->transform().position().x, 7, 1e-3f);
        }
        if (f == 50) {
            oldLamp = engine().FindById("lamp");
            Write(level(), LevelFile("[-4, 1, 2]", R"(, {"id": "added", "name": "Added"})"));
        }
        if (f == 60) before = PoseOf(engine()); // the reload comes at this frame's end
        if (f == 61) {
            checked = true;
            GameObject* lamp = engine().FindById("lamp");
            ASSERT_NE(lamp, nullptr);
            EXPECT_NE(lamp, oldLamp) << "the scene was built again";
            EXPECT_EQ(lamp->transform().position(), Vector3(-4, 1, 2));
            EXPECT_NE(engine().FindById("added"), nullptr);
            EXPECT_EQ(CountId(engine(), "keeper"), 1u) << "a survivor of this level is not doubled";
            ExpectSamePose(PoseOf(engine()), before);
            EXPECT_NE(engine().ui().notice().find("Reloaded Loop"), std::string::npos);
        }
    });
    ASSERT_TRUE(checked);
    // It walked and turned: the pose kept is not the file's or the checkpoint's.
    EXPECT_GT(std::abs(before.position.z - -6), 1.0f);
    EXPECT_GT(std::abs(before.pitch), 1.0f);
    EXPECT_EQ(Reloads(*world), 1u);
    // Still standing there once the new scene has run on.
    ExpectSamePose(PoseOf(engine()), before);
}

// A file saved half-written (malformed JSON) or with a level error keeps the running scene, with the error
// over the picture and in the log; the mended file then reloads.
TEST_F(DesignerLoopTest, AFileThatFailsKeepsTheRunningSceneAndShowsTheError) {
    const std::string whole = LevelFile("[5, 1, 5]");
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"half-written", whole.substr(0, whole.size() / 2), "Loop.json:"},
        {"a level error", LevelFile("[5, 1, 5]", R"(, {"id": "lamp", "name": "Twin"})"),
         "duplicate id \"lamp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(level(), c.text);
        GameObject* lamp = engine().FindById("lamp");
        const std::size_t warnings = engine().warnings().size();
        std::size_t bandQuads = 0;
        Run(
            3,
            [](long f, DeviceState& live) {
                if (f == 1) live.keys.push_back("f5");
            },
            [&](long f) {
                if (f != 3) return;
                const auto& ui = engine().render().lastFrame().ui;
                // The red band across the top of the screen, behind the error's text.
                for (const UiQuad& q : ui)
                    bandQuads += q.x == 0 && q.y == 0 &&
                                 q.w == static_cast<float>(engine().render().screenWidth) &&
                                 q.color.r > 0.3f && q.color.g < 0.1f;
            });
        EXPECT_EQ(engine().FindById("lamp"), lamp) << "the running scene stays";
        EXPECT_EQ(engine().scenes().activeSceneName(), "Loop");
        ASSERT_GT(engine().warnings().size(), warnings);
        EXPECT_NE(engine().warnings().back().find("reload of Loop failed; the running scene stays"),
                  std::string::npos)
            << engine().warnings().back();
        EXPECT_NE(engine().warnings().back().find(c.says), std::string::npos) << engine().warnings().back();
        EXPECT_NE(engine().ui().notice().find(c.says), std::string::npos) << engine().ui().notice();
        EXPECT_EQ(bandQuads, 1u);
    }
    Write(level(), whole);
    Run(2,
        [](long f, DeviceState& live) {
            if (f == 1) live.keys.push_back("f5");
        },
        {});
    ASSERT_NE(engine().FindById("lamp"), nullptr);
    EXPECT_EQ(engine().FindById("lamp")->transform().position(), Vector3(5, 1, 5));
}

// With --watch, saving the fragment the level includes reloads it by itself, once, after the save has
// stood still; nothing reloads while nothing changes.
TEST_F(DesignerLoopTest, WatchReloadsOnASavedChangeToAnIncludedFile) {
    long reloadedAt = 0;
    Run(
        90, [](long, DeviceState&) {},
        [&](long f) {
            if (f == 20) {
                // An editor writing in two pieces, a few frames apart.
                std::string text = PropsFile("[2, 0, 9]");
                Write(props(), text.substr(0, 20));
            }
            if (f == 23) Write(props(), PropsFile("[2, 0, 9]"));
            if (!reloadedAt && Reloads(*world) > 0) reloadedAt = f;
        },
        true);
    EXPECT_EQ(Reloads(*world), 1u) << "one reload for one save, however it was written";
    EXPECT_GE(reloadedAt, 23 + 12) << "not before the file stood still for 0.2 s";
    ASSERT_NE(engine().FindById("crate"), nullptr);
    EXPECT_EQ(engine().FindById("crate")->transform().position(), Vector3(2, 0, 9));
    EXPECT_TRUE(engine().warnings().empty() ||
                engine().warnings().back().find("reload") == std::string::npos);
}

// F3 alone switches the frame figures; Shift+F3 is the free camera's and leaves them as they are.
TEST_F(DesignerLoopTest, F3SwitchesTheFrameFiguresAndShiftF3OnlyFlies) {
    auto hands = [](long f, DeviceState& live) {
        if (f == 5 || f == 20) live.keys.push_back("f3");
        if (f == 10 || f == 15) {
            live.keys.push_back("left shift");
            live.keys.push_back("f3");
        }
    };
    struct Seen {
        long frame;
        bool stats, flying;
    };
    const Seen want[] = {
        {4, false, false}, {6, true, false}, {11, true, true}, {16, true, false}, {21, false, false}};
    std::vector<Seen> seen;
    Run(22, hands, [&](long f) {
        for (const Seen& s : want)
            if (s.frame == f)
                seen.push_back({f, engine().render().showStats, engine().render().viewOverride});
    });
    ASSERT_EQ(seen.size(), std::size(want));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].stats, want[i].stats) << "frame " << want[i].frame;
        EXPECT_EQ(seen[i].flying, want[i].flying) << "frame " << want[i].frame;
    }
}

// A scripted run with --free-camera: the picture flies forward and turns while the player, its camera and
// the game's time stand still (T lets time run, still without moving the player); Shift+F3 gives back the
// player's own view exactly, and the player's input with it.
TEST_F(DesignerLoopTest, TheFreeCameraFliesWithoutMovingThePlayerAndGivesBackItsView) {
    InputSystem& in = engine().input();
    auto step = [&](std::uint64_t first, std::uint64_t last, std::vector<std::string> keys,
                    Vector2 mouse = {}) {
        ScriptedInput s;
        s.byFrames = true;
        s.firstFrame = engine().frameCount() + first;
        s.lastFrame = engine().frameCount() + last;
        s.state.keys = std::move(keys);
        s.state.mouseDelta = mouse;
        in.AddScript(std::move(s));
    };
    step(1, 30, {"w", "e"}, Vector2(4, 0));
    step(31, 31, {"t"});
    step(32, 39, {"w"});
    step(40, 40, {"left shift", "f3"});
    step(45, 60, {"w"});
    Options o;
    o.mode = RunMode::Headless;
    o.frames = 60;
    o.freeCamera = true;
    Pose start;
    CameraView firstView;
    double heldTime = 0;
    RunFrameLoop(engine(), o, [&](long f) {
        const CameraView& view = engine().render().lastFrame().camera;
        if (f == 1) {
            start = PoseOf(engine());
            firstView = view;
            heldTime = engine().time();
            // The flight starts from the player's camera.
            const Transform& cam = engine().FindById("cam")->transform();
            EXPECT_LT(Distance(view.position, cam.position()), 0.2f);
            // Its first turn goes on from the camera's own view (turned by 20 degrees down, 40 right).
            EXPECT_LT(Angle(view.rotation, cam.rotation()), 1.0f);
        }
        if (f == 30) {
            EXPECT_GT(Distance(view.position, firstView.position), 1.5f) << "the picture flew";
            EXPECT_GT(view.position.y, firstView.position.y + 0.5f) << "and rose";
            EXPECT_GT(Angle(view.rotation, firstView.rotation), 10.0f) << "and turned";
            ExpectSamePose(PoseOf(engine()), start);
            EXPECT_EQ(engine().time(), heldTime) << "the game's time stood still";
        }
        if (f == 39) {
            EXPECT_GT(engine().time(), heldTime + 0.1) << "T let it run";
            ExpectSamePose(PoseOf(engine()), start);
        }
        if (f == 41) {
            EXPECT_FALSE(engine().render().viewOverride);
            const Transform& cam = engine().FindById("cam")->transform();
            ExpectSamePose(PoseOf(engine()), start);
            EXPECT_EQ(view.position, cam.position());
            EXPECT_EQ(view.rotation, cam.rotation());
        }
    });
    EXPECT_GT(Distance(engine().FindById("body")->transform().position(), start.position), 0.5f)
        << "the player walks again";
}

} // namespace

// Saved changes seen by the kernel's notifications and by modification times alone: one settled change for a
// save written in pieces, and for a save that renames a new file over the old one; none when nothing moves.
TEST(FileWatch, OneSettledChangePerSaveWithNotificationsAndWithout) {
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifications" : "modification times");
        fs::path dir = TempPath(notify ? "watch-notify" : "watch-poll");
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path a = dir / "a.json", b = dir / "b.json";
        Write(a, "{}");
        Write(b, "{}");
        FileWatch w(notify);
        w.Watch({a.string(), b.string()}, 0);
        EXPECT_EQ(w.notifying(), notify);
        std::vector<double> fired;
        // The clock in steps of 10 ms, from and to in milliseconds; `at` acts at one moment of it.
        auto run = [&](int from, int to, int atMs = -1, const std::function<void()>& at = {}) {
            for (int ms = from; ms < to; ms += 10) {
                if (ms == atMs) at();
                if (w.Changed(ms / 1000.0)) fired.push_back(ms / 1000.0);
            }
        };
        run(10, 1000);
        EXPECT_TRUE(fired.empty()) << "nothing changed";
        // Written in two pieces 0.15 s apart: one change, after the second piece has stood still.
        run(1000, 1200, 1100, [&] { Write(a, "{\"objects\""); });
        run(1200, 2500, 1250, [&] { Write(a, "{\"objects\": []}"); });
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_GE(fired[0], 1.25 + FileWatch::kSettle);
        EXPECT_LE(fired[0], 1.25 + FileWatch::kSettle + 2 * FileWatch::kPollInterval);
        // Saved by writing a new file and renaming it over the old one.
        fired.clear();
        run(3000, 4000, 3200, [&] {
            Write(dir / "b.json.tmp", "{\"objects\": [1]}");
            fs::rename(dir / "b.json.tmp", b);
        });
        EXPECT_EQ(fired.size(), 1u);
        fs::remove_all(dir);
    }
}
