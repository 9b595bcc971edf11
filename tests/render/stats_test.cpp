// The renderer's own count of what a frame cost, and the panel at the top that shows it over the picture.
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class FrameStats : public RenderTest {};

bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// Four different meshes cannot share a draw; each of their triangles and the program they bind counts.
TEST_F(FrameStats, SeparateMeshesEachCountADrawAndTheirTriangles) {
    Load("stats_shapes.json");
    Shot(2);
    const RenderCounters c = renderer->counters();
    EXPECT_GE(c.drawCalls, 4u);
    EXPECT_EQ(c.drawCalls, static_cast<std::uint64_t>(renderer->stats().drawCalls))
        << "with no interface or overlay, every draw is the scene's";
    // A box alone is 12 triangles; a sphere, a capsule and a cylinder are far more.
    EXPECT_GT(c.triangles, 4u * 12u);
    EXPECT_GT(c.glCalls, c.drawCalls + c.stateChanges());
    EXPECT_GE(c.programBinds, 1u);
    EXPECT_GE(c.framebufferBinds, 1u);
}

// A texture loaded between two frames reaches GL in the next one, every pixel of it; a steady frame after
// it uploads only what the one before it did.
TEST_F(FrameStats, ANewTextureCountsItsBytesInTheNextFrame) {
    Load("stats_shapes.json");
    Shot(3);
    const std::uint64_t steady = renderer->counters().bytesUploaded;
    std::string err;
    ASSERT_TRUE(static_cast<bool>(w.engine().render().LoadTexture("textures/hazard.png", &err))) << err;
    Shot();
    const std::uint64_t withTexture = renderer->counters().bytesUploaded;
    EXPECT_GE(withTexture, steady + 256u * 256u * 3u) << "the 256 x 256 image is counted";
    Shot();
    EXPECT_EQ(renderer->counters().bytesUploaded, steady);
}

// A lit batch costs GL a handful of calls (its vertex array and its draw), not a set-up of every instance
// attribute; a steady item's instances are not uploaded again, a moved one's are, once.
TEST_F(FrameStats, ABatchCostsAFewCallsAndAMovedItemUploadsItsInstancesOnce) {
    Load("stats_shapes.json");
    Shot(3);
    const RenderCounters four = renderer->counters();
    ASSERT_EQ(renderer->stats().litDrawCalls, 4);
    Get<MeshRenderer>("sphere")->SetEnabled(false);
    Shot(2);
    const RenderCounters three = renderer->counters();
    ASSERT_EQ(renderer->stats().litDrawCalls, 3);
    EXPECT_EQ(four.drawCalls - three.drawCalls, 1u);
    EXPECT_LE(four.glCalls - three.glCalls, 4u)
        << four.glCalls << " GL calls with the sphere, " << three.glCalls << " without";
    const std::uint64_t steady = three.bytesUploaded;
    w.Find("box")->transform().SetPosition(Vector3(-1.5f, 0.2f, 5));
    Shot();
    EXPECT_GT(renderer->counters().bytesUploaded, steady) << "the moved box's instance reaches GL";
    Shot();
    EXPECT_EQ(renderer->counters().bytesUploaded, steady);
}

// The panel shows the figures the renderer counted for the frame before, over the picture, and nothing
// of it is drawn while it is off.
TEST_F(FrameStats, TheCornerShowsTheRenderersFigures) {
    Load("stats_shapes.json");
    RenderState& r = w.engine().render();
    r.screenWidth = 640;
    r.screenHeight = 360;
    Picture plain = Shot(2);
    EXPECT_TRUE(r.statsText().empty());
    r.showStats = true;
    Shot();
    const RenderCounters before = renderer->counters();
    Picture shown = Shot();
    const std::string& text = r.statsText();
    for (const std::string& line :
         {"draw calls " + std::to_string(before.drawCalls), "triangles " + std::to_string(before.triangles),
          "GL calls " + std::to_string(before.glCalls),
          "state changes " + std::to_string(before.stateChanges()),
          "uploaded " + std::to_string(before.bytesUploaded) + " bytes"})
        EXPECT_TRUE(HasLine(text, line)) << "no \"" << line << "\" in:\n" << text;
    EXPECT_NE(text.find("submission "), std::string::npos) << text;
    // The top's middle changes; the bottom-left corner does not.
    auto changed = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Distance(plain.At(x, y), shown.At(x, y)) > 0.1f;
        return n;
    };
    EXPECT_GT(changed(280, 0, 360, 40), 1000);
    EXPECT_EQ(changed(0, 300, 80, 360), 0);
    // Its own quads are drawn too, so the interface's draw is counted on top of the scene's.
    EXPECT_GT(renderer->counters().drawCalls, static_cast<std::uint64_t>(renderer->stats().drawCalls));
    if (HasFailure() || KeepPictures()) {
        plain.Save("stats_off");
        shown.Save("stats_on");
    }
}

} // namespace
} // namespace kestrin::testing
