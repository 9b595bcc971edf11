#pragma once
// A scene on a screen of a given size, driven through the device state the window would fill, with the
// interface's quads rasterised on the CPU when a test looks at the picture.
#include "game.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/world.h"
#include "ui/ui_raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kestrin::testing {

struct ScreenSize {
    int width, height;
    const char* name;
};
inline void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.name; }

// Every common landscape aspect: a 4:3 tablet, a 16:10 and a 16:9 desktop window, a 6-inch phone held
// sideways (19.5:9) and a 21:9 monitor.
inline const ScreenSize kDesktop{1280, 720, "Desktop1280x720"};
inline const ScreenSize kScreens[] = {{1024, 768, "Tablet1024x768"},
                                      {1280, 800, "Desktop1280x800"},
                                      kDesktop,
                                      {2400, 1080, "Phone2400x1080"},
                                      {2560, 1080, "Wide2560x1080"}};

class UiScreen {
  public:
    UiScreen(ScreenSize s, const std::string& scene) : size_(s) {
        RegisterGameComponents();
        world_ = std::make_unique<World>();
        Engine& e = world_->engine();
        e.render().screenWidth = s.width;
        e.render().screenHeight = s.height;
        e.input().SetManual(true);
        // Sprites are read as the game reads them, so pictures show them.
        auto textures = std::make_unique<CpuTextureBackend>();
        textures_ = textures.get();
        e.render().SetBackend(std::move(textures));
        if (!scene.empty()) {
            std::string err;
            EXPECT_TRUE(world_->LoadScene(scene, &err)) << err;
        }
        world_->Step(3);
    }
    World& w() { return *world_; }
    Engine& engine() { return world_->engine(); }
    DeviceState& dev() { return engine().input().manual(); }

    Vector4 RectOf(const std::string& id) {
        Vector4 r(0);
        GameObject* g = world_->Find(id);
        EXPECT_TRUE(g && UISystem::ScreenRect(*g, r)) << "no rect on " << id;
        return r;
    }
    Vector2 Centre(const std::string& id) {
        Vector4 r = RectOf(id);
        return {r.x + r.z / 2, r.y + r.w / 2};
    }
    // One frame with these fingers down (each given with its phase).
    void Fingers(std::vector<Touch> touches) {
        dev().touches = std::move(touches);
        world_->Step();
        dev().touches.clear();
    }
    static Touch Finger(int id, Vector2 p, TouchPhase ph) { return {id, p, Vector2(0), ph}; }
    void Tap(Vector2 p) {
        Fingers({Finger(1, p, TouchPhase::Began)});
        Fingers({Finger(1, p, TouchPhase::Ended)});
        world_->Step();
    }
    // One finger moving evenly from `a` to `b` over `steps` frames, then lifted.
    void Drag(Vector2 a, Vector2 b, int steps = 8) {
        Fingers({Finger(1, a, TouchPhase::Began)});
        for (int i = 1; i <= steps; ++i)
            Fingers({Finger(1, a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)),
                            TouchPhase::Moved)});
        Fingers({Finger(1, b, TouchPhase::Ended)});
        world_->Step();
    }
    void PadButton(const std::string& b) {
        dev().gamepadButtons = {b};
        world_->Step();
        dev().gamepadButtons.clear();
        world_->Step();
    }
    void Key(const std::string& k) {
        dev().keys = {k};
        world_->Step();
        dev().keys.clear();
        world_->Step();
    }
    void Type(const std::string& t) {
        dev().text = t;
        world_->Step();
        dev().text.clear();
    }
    RgbaImage Picture() {
        const RenderFrame& f = engine().render().lastFrame();
        const UiTextures* t = &engine().render().backend() == textures_ ? &textures_->textures() : nullptr;
        return RasteriseUi(f.ui, f.uiAtlas, f.width, f.height, Color{0.05f, 0.055f, 0.06f, 1}, t);
    }
    // With KESTRIN_UI_SHOTS set, the picture is also written there as a PNG.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("KESTRIN_UI_SHOTS");
        if (!dir || !*dir) return;
        EXPECT_TRUE(WritePng(Picture(), std::string(dir) + "/" + name + "_" + size_.name + ".png"));
    }
    const ScreenSize& size() const { return size_; }

  private:
    ScreenSize size_;
    std::unique_ptr<World> world_;
    CpuTextureBackend* textures_ = nullptr; // owned by the render facility while it is its backend
};

} // namespace kestrin::testing
