// The installed game: `cmake --install` into a fresh prefix gives a kestrin that runs from any folder, with
// the installed content and the small-shadow plugin beside it.
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

TEST(KestrinInstall, InstalledGamePlaysTheMenuFromAnotherFolder) {
    fs::path base = fs::temp_directory_path() / ("kestrin-install-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::path prefix = base / "prefix", elsewhere = base / "elsewhere";
    fs::create_directories(elsewhere);
    RunResult inst = RunProgram(KESTRIN_CMAKE, {"--install", KESTRIN_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
    const fs::path exe = prefix / "bin" / "kestrin";
    ASSERT_TRUE(fs::is_regular_file(exe));
    ASSERT_TRUE(fs::is_regular_file(prefix / "lib" / "libREPlugin.so"));
    const fs::path scenes = prefix / "share" / "kestrin" / "content" / "scenes";
    ASSERT_TRUE(fs::is_regular_file(scenes / "Menu.json"));
    EXPECT_FALSE(fs::exists(scenes / "tools")) << "the content's generator scripts are not part of the game";

    RunSetting there{{}, elsewhere.string()};
    const std::string prefs = (elsewhere / "prefs.db").string();
    RunResult menu =
        RunProgram(exe.string(), {"--headless", "--frames", "10", "--prefs", prefs, "Menu"}, there);
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_NE(menu.out.find("the run ended after all its 10 frames (--frames 10), in scene Menu"),
              std::string::npos)
        << menu.out << menu.err;

    // It reads the installed content, not the source tree it was built from: a scene only the installed copy
    // has plays.
    fs::copy_file(scenes / "Sample.json", scenes / "InstalledOnly.json");
    RunResult only =
        RunProgram(exe.string(), {"--headless", "--frames", "3", "--prefs", prefs, "InstalledOnly"}, there);
    EXPECT_EQ(only.status, 0) << only.err;

    // The plugin is found beside it; without it the shadow scene says so.
    RunResult bench =
        RunProgram(exe.string(), {"--headless", "--frames", "3", "--prefs", prefs, "ShadowBench"}, there);
    EXPECT_EQ(bench.status, 0) << bench.err;
    EXPECT_EQ(bench.out.find("small-shadow plugin"), std::string::npos) << bench.out;
    fs::rename(prefix / "lib" / "libREPlugin.so", prefix / "lib" / "libREPlugin.so.away");
    RunResult without =
        RunProgram(exe.string(), {"--headless", "--frames", "3", "--prefs", prefs, "ShadowBench"}, there);
    EXPECT_NE(without.out.find("small-shadow plugin"), std::string::npos) << without.out;
    fs::remove_all(base);
}
