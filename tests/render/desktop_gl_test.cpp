// The desktop GL 3.3 core fallback: the renderer's GLSL ES bodies under "#version 330 core", on a core
// profile (a vertex array bound for every draw). The whole picture suite also runs on it under
// KESTRIN_GL=desktop (the desktop_gl. tests); these make the desktop context themselves.
#include "render_fixture.h"

#include "platform/navigation.h"
#include "platform/physics.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace kestrin::testing {
namespace {

// Desktop GL names the ES headers leave out.
constexpr GLenum kContextProfileMask = 0x9126;
constexpr GLint kCoreProfileBit = 0x1;

class DesktopGl : public RenderTest {
  protected:
    void SetUp() override { Start(GlApi::Desktop); }
};

TEST_F(DesktopGl, FogShadowsAndTheLitBoxShowOnACoreProfile) {
    // Fog: the far wall takes the fog colour, the near one keeps its own.
    Load("fog_walls.json");
    Picture fog = Shot();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_TRUE(version);
    EXPECT_EQ(std::strstr(version, "OpenGL ES"), nullptr) << version;
    EXPECT_NE(renderer->DeviceName().find("OpenGL 3.3"), std::string::npos) << renderer->DeviceName();
    GLint profile = 0;
    glGetIntegerv(kContextProfileMask, &profile);
    EXPECT_TRUE(profile & kCoreProfileBit) << "a compatibility profile would forgive what a core one refuses";
    const Vector3 fogColour(0.9f, 0.4f, 0.1f);
    EXPECT_LT(Distance(fog.Mean(100, 40, 150, 80), fogColour), 0.04f);
    EXPECT_GT(Distance(fog.Mean(10, 40, 60, 80), fogColour), 0.35f);

    // A casting box darkens the floor beside it; with casting off the floor is as bright as without it.
    Load("shadow_box.json");
    MeshRenderer* caster = Get<MeshRenderer>("caster");
    Picture on = Shot();
    caster->shadowCastingMode = ShadowCastingMode::Off;
    Picture off = Shot();
    int darker = 0;
    for (int y = 0; y < on.height; ++y)
        for (int x = 0; x < on.width; ++x)
            darker += off.Brightness(x, y) - on.Brightness(x, y) > 0.15f;
    EXPECT_GT(darker, 40) << "the shadow of a casting box";

    // The lit box on its background, and the debug lines' own program and vertex array.
    Load("box_in_view.json");
    Picture box = Shot();
    const Vector3 bg(0.1f, 0.6f, 0.2f);
    EXPECT_LT(Distance(box.At(0, 0), bg), 0.01f);
    int boxPixels = box.CountUnlike(bg, 0.05f);
    EXPECT_GT(boxPixels, 50);
    EXPECT_GT(box.Brightness(kW / 2, kH / 2), 0.5f) << "the face toward the light is lit";
    w.Add<BoxCollider>(w.Create("wall", Vector3(-1.5f, 0, 6)));
    w.engine().render().debugLines = true;
    EXPECT_GT(Shot().CountUnlike(bg, 0.05f), boxPixels + 40);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (HasFailure() || KeepPictures())
        fog.Save("desktop_fog"), on.Save("desktop_shadow"), box.Save("desktop_box");
}

// The same scenes drawn on both kinds of context come out alike: one set of shaders, one picture.
TEST_F(DesktopGl, DrawsThePicturesTheEsPathDraws) {
    struct Scene {
        const char* fixture;
        bool lines;
    };
    const Scene scenes[] = {{"fog_walls.json", false}, {"shadow_box.json", false}, {"nav_floor.json", true}};
    std::vector<Picture> desktop;
    auto draw = [&](const Scene& s) {
        Load(s.fixture);
        if (GameObject* g = w.Find("walker")) g->GetComponent<NavAgent>()->SetDestination(Vector3(0, 0, 3));
        w.engine().render().debugLines = s.lines;
        return Shot(2);
    };
    for (const Scene& s : scenes)
        desktop.push_back(draw(s));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::string err;
    auto es = MakeOffscreenGlContext(GlApi::Es, &err);
    if (!es) GTEST_SKIP() << "no OpenGL ES 3.0 context to compare with: " << err;
    auto r = MakeGlRenderer(std::move(es), &err);
    ASSERT_TRUE(r) << err;
    w.engine().render().SetBackend(std::move(r));
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        Picture p = draw(scenes[i]);
        ASSERT_EQ(p.width, desktop[i].width);
        ASSERT_EQ(p.height, desktop[i].height);
        int unlike = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                unlike += Distance(p.At(x, y), desktop[i].At(x, y)) > 0.05f;
        EXPECT_LT(unlike, p.width * p.height / 200) << scenes[i].fixture;
        if (HasFailure() || KeepPictures())
            p.Save(std::string("es_") + scenes[i].fixture),
                desktop[i].Save(std::string("desktop_") + scenes[i].fixture);
    }
}

} // namespace
} // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// Every context of the process shares one EGL display: asking for a kind the driver refuses (the desktop
// one under MESA_GL_VERSION_OVERRIDE=3.0, as the desktop_gl.refused test runs it) or dropping another
// context must leave a renderer that is not current at that moment drawing.
class GlContexts : public RenderTest {};

TEST_F(GlContexts, ARefusedOrDroppedContextLeavesTheOthersDrawing) {
    Load("box_in_view.json");
    const Vector3 bg(0.1f, 0.6f, 0.2f);
    int box = Shot().CountUnlike(bg, 0.05f);
    ASSERT_GT(box, 50);
    std::string err;
    auto other = MakeOffscreenGlContext(GlApi::Any, &err); // current now, the renderer's is not
    ASSERT_TRUE(other) << err;
    auto desktop = MakeOffscreenGlContext(GlApi::Desktop, &err);
    std::printf("a desktop context: %s\n", desktop ? "made" : ("refused: " + err).c_str());
    desktop.reset();
    other.reset();
    Picture p = Shot();
    EXPECT_EQ(p.CountUnlike(bg, 0.05f), box);
}

} // namespace
} // namespace kestrin::testing

namespace kestrin::testing {
namespace {

TEST(GlApiSetting, TakesTheThreeKindsAndRefusesAnythingElseByName) {
    struct Case {
        const char* text;
        bool ok;
        GlApi api;
    };
    for (const Case& c : {Case{"es", true, GlApi::Es}, Case{"desktop", true, GlApi::Desktop},
                          Case{"auto", true, GlApi::Any}, Case{"ES", false, GlApi::Any},
                          Case{"desktop ", false, GlApi::Any}, Case{"gl", false, GlApi::Any}}) {
        GlApi api = GlApi::Any;
        EXPECT_EQ(ParseGlApi(c.text, api), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(api, c.api) << c.text;
        }
    }
    // From the environment: unset or empty is the default; a wrong value makes no context and says why.
    const char* was = std::getenv("KESTRIN_GL");
    std::string saved = was ? was : "";
    std::string err;
    GlApi api = GlApi::Desktop;
    ::setenv("KESTRIN_GL", "", 1);
    EXPECT_TRUE(GlApiFromEnvironment(api, &err));
    EXPECT_EQ(api, GlApi::Any);
    ::setenv("KESTRIN_GL", "vulkan", 1);
    EXPECT_FALSE(GlApiFromEnvironment(api, &err));
    EXPECT_EQ(err, "KESTRIN_GL=\"vulkan\": expected \"es\", \"desktop\" or \"auto\"");
    err.clear();
    EXPECT_EQ(MakeOffscreenGlContext(&err), nullptr);
    EXPECT_NE(err.find("KESTRIN_GL=\"vulkan\""), std::string::npos) << err;
    if (was)
        ::setenv("KESTRIN_GL", saved.c_str(), 1);
    else
        ::unsetenv("KESTRIN_GL");
}

} // namespace
} // namespace kestrin::testing
