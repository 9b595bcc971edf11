#include "progress_fixture.h"

#include "platform/level.h"
#include "platform/register.h"

#include <filesystem>

namespace kestrin::testing {
namespace {

class ProgressContentTest : public ProgressTest {};

// The demo scenes load with no warning at all: every reference the components need is set.
TEST_F(ProgressContentTest, ScenesLoadCleanly) {
    for (const char* scene : {"Menu", "ProgressTest"}) {
        SCOPED_TRACE(scene);
        World w;
        std::string error;
        ASSERT_TRUE(w.LoadScene(scene, &error)) << error;
        w.Step(3);
        EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();
    }
}

// Level-data faults the components tolerate are reported at load with the field and what will happen.
TEST_F(ProgressContentTest, ToleratedFaultsAreReportedAtLoad) {
    struct Case {
        const char* components;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"type": "CheckPoint"})", "CheckPoint.ScreenSave: empty"},
        {R"({"type": "Cargar", "MainObject": {"object": "o"}, "Imagen": null})",
         "Cargar.MainObject: holds the loader"},
        {R"({"type": "GetHud"})", "GetHud.Hud: empty"},
        {R"({"type": "SaveAudio", "Slid": null})", "SaveAudio.Key: empty"},
        {R"({"type": "DropSocialMedia", "SocialPage": "ftp://kestrin.example/x"})",
         "not an http or https address"},
        {R"({"type": "GetIdioma"})", "GetIdioma.Texto: empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        World w;
        ASSERT_TRUE(w.LoadText(std::string(R"({"objects": [{"id": "o", "name": "O", "components": [)") +
                               c.components + "]}]}"));
        EXPECT_EQ(Warnings(w, c.expected), 1u);
    }
}

TEST_F(ProgressContentTest, FacilityFragmentKeepsToItsPrefix) {
    World w; // registers the engine components and asset kinds the fragment names
    BuiltScene s;
    std::string error;
    ASSERT_TRUE(BuildSceneFromFile(ContentDir() + "/scenes/facility/progress.json", "progress", s, &error))
        << error;
    for (auto& g : s.objects)
        EXPECT_EQ(g->id().rfind("pr_", 0), 0u) << g->id();
}

} // namespace
} // namespace kestrin::testing
