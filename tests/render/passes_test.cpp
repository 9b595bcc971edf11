// What the passes share: a shader the driver refuses is reported with its log, and levels are checked against
// the effects' table with no renderer at all (headless runs and `kestrin check`).
#include "render_fixture.h"

#include "backends/gl/gl_program.h"
#include "platform/post_effects.h"

namespace kestrin::testing {
namespace {

class Passes : public RenderTest {};

TEST_F(Passes, AShaderTheDriverRefusesIsReportedWithItsLog) {
    Shot(); // the renderer's context is current from here on
    const std::string header = gl::VersionHeader(!renderer->DeviceName().starts_with("OpenGL 3.3"));
    gl::Program good, bad;
    std::string err;
    ASSERT_TRUE(good.Build(header, gl::kFullScreenVertex,
                           "precision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n",
                           "the test shader does not build: ", &err))
        << err;
    EXPECT_NE(good.id(), 0u);
    EXPECT_FALSE(bad.Build(header, gl::kFullScreenVertex, "void main() { undeclared = 1.0; }\n",
                           "the test shader does not build: ", &err));
    EXPECT_EQ(bad.id(), 0u);
    EXPECT_TRUE(err.starts_with("the test shader does not build: ")) << err;
    EXPECT_GT(err.size(), std::string("the test shader does not build: ").size())
        << "the driver's log follows";
    good.Delete();
    EXPECT_EQ(good.id(), 0u);
}

TEST(PostEffectCheck, AnUnknownEffectIsAWarningThatListsTheTableWithoutARenderer) {
    RegisterGameComponents();
    World w;
    std::string err;
    ASSERT_TRUE(w.LoadText(LevelText({R"({ "id": "fx", "name": "Fx", "components": [
        { "type": "PostProcessEffect", "effect": "Vinyette" }] })",
                                      R"({ "id": "fringe", "name": "Fringe", "components": [
        { "type": "PostProcessEffect", "effect": "ChromaticFringe" }] })"}),
                           &err))
        << err;
    EXPECT_EQ(w.Warned(std::string("unknown effect \"Vinyette\" (expected ") + PostEffectNames() +
                       "): it draws nothing"),
              1u);
    EXPECT_EQ(w.Warned("unknown effect"), 1u) << "the fringe is a row of the table";
}

} // namespace
} // namespace kestrin::testing
