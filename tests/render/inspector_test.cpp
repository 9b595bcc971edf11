// The inspector over the picture: F1 opens it (a dark scene pane on the left, the selected object's fields on
// the right, over the game's picture) and closes it again.
#include "backends/imgui/imgui_inspector.h"
#include "platform/input.h"
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class InspectorPicture : public RenderTest {
  protected:
    void PressF1() {
        InputSystem& in = w.engine().input();
        in.SetManual(true);
        in.manual().keys = {"f1"};
        w.Step();
        in.manual().keys.clear();
    }
    // Pixels of [x0, x1) x [y0, y1) far from the background colour: what is drawn there.
    static int Drawn(const Picture& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Distance(p.At(x, y), kBackground) > 0.1f) ++n;
        return n;
    }
    static int Bright(const Picture& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (p.Brightness(x, y) > 0.6f) ++n;
        return n;
    }
    static inline const Vector3 kBackground{0.1f, 0.6f, 0.2f};
};

TEST_F(InspectorPicture, F1OpensItOverThePictureAndClosesIt) {
    w.engine().render().screenWidth = 640;
    w.engine().render().screenHeight = 360;
    ImGuiInspectorOptions io;
    io.engine = &w.engine();
    w.engine().render().SetOverlay(MakeImGuiInspector(nullptr, io));
    Load("box_in_view.json");
    Picture closed = Shot(2);
    // The scene pane's place (left) and the fields pane's (right) show the background while it is closed.
    ASSERT_EQ(Drawn(closed, 20, 60, 180, 300), 0);
    ASSERT_EQ(Drawn(closed, 380, 60, 620, 100), 0);

    PressF1();
    Picture open = Shot(2);
    if (KeepPictures()) open.Save("inspector_open");
    const int area = 160 * 240;
    // Dark panels cover both places, with text on them; the picture between them is the game's.
    EXPECT_GT(Drawn(open, 20, 60, 180, 300), area * 9 / 10);
    EXPECT_LT(open.Mean(20, 60, 180, 300).g, 0.25f);
    EXPECT_GT(Bright(open, 20, 20, 180, 300), 100) << "the scene's object names";
    EXPECT_GT(Bright(open, 380, 20, 620, 300), 300) << "the camera's fields";
    EXPECT_EQ(Drawn(open, 220, 300, 330, 350), 0);

    PressF1();
    Picture again = Shot(2);
    EXPECT_EQ(Drawn(again, 20, 60, 180, 300), 0);
    EXPECT_EQ(Drawn(again, 380, 60, 620, 300), Drawn(closed, 380, 60, 620, 300));
}

} // namespace
} // namespace kestrin::testing
