/*
 * Checks where the small-shadow plugin is looked for, what makes a loaded library usable, and what
 * the culling component does with and without it. The first tests call the lookup and the loader
 * directly, while the later ones build a small scene, step it and read back the renderers' shadow
 * modes. Casters are added before the camera, because the component gathers them when it is
 * enabled.
 */
#include "fake_shadow_plugin.h"
#include "shadow_test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace kestrin;
using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// Resolved from the running binary, so the expected paths don't depend on the working directory.
// The /proc link exists on Linux only.
fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

} // namespace

TEST(ShadowPluginLoading, LooksOnlyBesideTheApplication) {
    const std::vector<std::string> c = ShadowPluginCandidates("REPlugin");
    ASSERT_EQ(c.size(), 2u);
    // The order matters: the lib directory next to the binary's own comes first, then the binary's
    // directory. The ".." stays in the path, since fs::path compares spelling and resolves
    // nothing.
    EXPECT_EQ(fs::path(c[0]), ExeDir() / ".." / "lib" / "libREPlugin.so");
    EXPECT_EQ(fs::path(c[1]), ExeDir() / "libREPlugin.so");
}

TEST(ShadowPluginLoading, MissingLibraryOrEntryPointIsNotUsableAndSaysWhy) {
    std::string error;
    EXPECT_FALSE(LoadShadowPluginFrom("/nonexistent/lib/libREPlugin.so", &error).usable());
    EXPECT_NE(error.find("/nonexistent/lib/libREPlugin.so"), std::string::npos) << error;

    // A real library without the two entry points: the C library this program runs on.
    Dl_info info{};
    // dladdr returns zero on failure, otherwise it fills in the file that holds the address.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::abort), &info), 0);
    // Emptied so that the next check reads only the second load's message.
    error.clear();
    EXPECT_FALSE(LoadShadowPluginFrom(info.dli_fname, &error).usable());
    EXPECT_NE(error.find("SetFrustum"), std::string::npos) << error;
}

TEST(ShadowPluginLoading, WithoutAUsablePluginEveryShadowStaysOn) {
    RegisterRenderingComponents();
    struct Case {
        const char* name;
        bool checkBounds, setFrustum;
    };
    for (const Case& tc : {Case{"no CheckBounds", false, true}, Case{"no SetFrustum", true, false},
                           Case{"neither", false, false}}) {
        SCOPED_TRACE(tc.name);
        World w(NoBackends());
        FakeShadowPlugin fake(tc.checkBounds, tc.setFrustum);
        // Would switch off both casters if it were asked, so modes that stay On show that a plugin
        // with one entry point is not used halfway.
        fake.AnswerBy([](int, int) { return 0; });
        std::vector<MeshRenderer*> rs = {AddCaster(w, "a", {0, 0, 900}, 0.01f),
                                         AddCaster(w, "b", {0, 0, 800}, 0.01f, On, true)};
        AddCullingCamera(w);
        w.Step(5);
        EXPECT_EQ(Modes(rs), (std::vector<ShadowCastingMode>{On, On}));
        EXPECT_TRUE(fake.checks.empty());
    }
}

// The shared library itself, found by the component beside this test program and opened with dlopen.
TEST(ShadowPluginLoading, RealLibraryDecidesThroughDlopen) {
    RegisterRenderingComponents();
    World w(NoBackends());
    MeshRenderer* nearBig = AddCaster(w, "near big", {0, 0, 10}, 2);
    MeshRenderer* farTiny = AddCaster(w, "far tiny", {0, 0, 500}, 0.05f);
    MeshRenderer* farTinyStatic = AddCaster(w, "far tiny static", {3, 0, 500}, 0.05f, On, true);
    MeshRenderer* twoSided = AddCaster(w, "far two-sided", {6, 0, 500}, 0.05f, ShadowCastingMode::TwoSided);
    AddCullingCamera(w);
    w.Step();

    // Read after the step, because the library is loaded at the first call.
    const ShadowPlugin& plugin = ActiveShadowPlugin();
    ASSERT_TRUE(plugin.usable()) << "libREPlugin.so should be built next to the tests (target REPlugin)";
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(plugin.CheckBounds), &info), 0);
    // The canonical form resolves ".." and links to prove which file the function came from; the
    // next check compares the path as it was spelled.
    EXPECT_EQ(fs::canonical(info.dli_fname), fs::canonical(ExeDir() / ".." / "lib" / "libREPlugin.so"));
    EXPECT_EQ(fs::path(LoadedShadowPluginPath()), ExeDir() / ".." / "lib" / "libREPlugin.so");

    EXPECT_EQ(nearBig->shadowCastingMode, On);
    EXPECT_EQ(farTiny->shadowCastingMode, Off);
    EXPECT_EQ(farTinyStatic->shadowCastingMode, Off);
    EXPECT_EQ(twoSided->shadowCastingMode, ShadowCastingMode::TwoSided);

    // Brought close, the tiny box looks big enough again.
    farTiny->transform().SetPosition({0, 0, 1});
    w.Step();
    EXPECT_EQ(farTiny->shadowCastingMode, On);
    // The static twin has not moved, so its verdict stands.
    EXPECT_EQ(farTinyStatic->shadowCastingMode, Off);
}
