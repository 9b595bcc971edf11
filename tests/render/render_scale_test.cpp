// The render scale as a person sees it: at half the width and height the scene still fills the whole frame,
// in the same place, while the interface over it is drawn at the frame's own size, as sharp as at full scale;
// and the quality level's scale, fixed or dynamic, is the one the renderer draws at.
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class Scale : public RenderTest {
  protected:
    static bool IsBadge(const Vector3& c) { return c.r > c.g + 0.3f; }
    Picture At(float scale) {
        w.engine().render().quality.renderScale = scale;
        w.engine().render().quality.dynamicResolution = false;
        return Shot();
    }
};

TEST_F(Scale, AtHalfScaleTheSceneFillsTheFrameAndTheInterfaceStaysSharp) {
    Load("scaled_box.json");
    for (bool post : {false, true}) {
        SCOPED_TRACE(post ? "with post-processing" : "without post-processing");
        w.Find("grade")->SetActive(post);
        Picture full = At(1);
        EXPECT_EQ(renderer->stats().sceneWidth, kW);
        EXPECT_EQ(renderer->stats().postPasses > 0, post);
        // A frame of another colour first, so that nothing of the last one can pass for the scaled picture.
        Camera* cam = Get<Camera>("cam");
        const Color background = cam->backgroundColor;
        cam->backgroundColor = Color(0.8f, 0.1f, 0.9f, 1);
        At(1);
        cam->backgroundColor = background;
        Picture half = At(0.5f);
        EXPECT_EQ(renderer->stats().sceneWidth, kW / 2);
        EXPECT_EQ(renderer->stats().sceneHeight, kH / 2);
        // No border and no corner left undrawn: every edge pixel of the frame shows the background as at full
        // scale, and the frame on the whole is as bright.
        for (int x = 0; x < kW; ++x)
            for (int y : {0, kH - 1}) {
                ASSERT_LT(Distance(half.At(x, y), full.At(x, y)), 0.03f) << x << ", " << y;
            }
        for (int y = 0; y < kH; ++y)
            for (int x : {0, kW - 1}) {
                ASSERT_LT(Distance(half.At(x, y), full.At(x, y)), 0.03f) << x << ", " << y;
            }
        EXPECT_LT(Distance(half.Mean(0, 0, kW, kH), full.Mean(0, 0, kW, kH)), 0.02f);
        // The box is where it was, as bright.
        EXPECT_LT(Distance(half.At(kW / 2, kH / 2), full.At(kW / 2, kH / 2)), 0.02f);
        // The badge and every pixel round it are the same as at full scale: its edge is not softened.
        int badge = 0;
        for (int y = 1; y < kH - 1; ++y)
            for (int x = 1; x < kW - 1; ++x) {
                if (!IsBadge(full.At(x, y))) continue;
                ++badge;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        ASSERT_LT(Distance(half.At(x + dx, y + dy), full.At(x + dx, y + dy)), 0.02f)
                            << "at " << x + dx << ", " << y + dy;
                    }
            }
        EXPECT_GT(badge, 100) << "the badge is drawn";
        if (HasFailure() || KeepPictures())
            full.Save(post ? "scale_post_full" : "scale_full"),
                half.Save(post ? "scale_post_half" : "scale_half");
    }
}

TEST_F(Scale, TheQualityLevelsScaleIsTheOneDrawn) {
    Load("scaled_box.json");
    RenderState& r = w.engine().render();
    std::string path = TempPath("quality.json");
    std::ofstream(path) << R"({"levels": [{"name": "Small", "renderScale": 0.6},
                                          {"name": "Moving", "renderScale": 0.8, "dynamicResolution": true},
                                          {"name": "Whole"}]})";
    std::string err;
    ASSERT_TRUE(r.LoadQuality(path, &err)) << err;
    r.SetQualityLevel(0);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 96);
    EXPECT_EQ(renderer->stats().sceneHeight, 72);
    // A fixed scale does not follow the frames' times.
    for (int i = 0; i < 100; ++i)
        r.FeedFrameTime(200, 60);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 96);
    // A dynamic one starts from the level's own and comes down while frames run over the target.
    r.SetQualityLevel(1);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 128);
    for (int i = 0; i < 100; ++i)
        r.FeedFrameTime(200, 60);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 80) << "down to half";
    EXPECT_FLOAT_EQ(r.lastFrame().renderScale, 0.5f);
    // The appliers set the same level every frame: that does not start it again; another level does.
    r.SetQualityLevel(1);
    r.FeedFrameTime(200, 60);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 80);
    r.SetQualityLevel(2);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, kW);
    r.SetQualityLevel(1);
    r.FeedFrameTime(1, 60);
    Shot();
    EXPECT_EQ(renderer->stats().sceneWidth, 128) << "from the level's own scale again";
}

} // namespace
} // namespace kestrin::testing
