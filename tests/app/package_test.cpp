// The package a player installs: CPack's archive unpacked into a fresh folder holds the stripped game, its
// plugin, content, desktop entry and icon, and plays the Menu from there.
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {
// A file that cannot be opened gives an empty string rather than an error, so callers check that
// the file exists or search the text for something it must hold.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// CPack's package of this build of the given kind (TGZ, DEB) made in `out`; the file's path, or empty.
fs::path MakePackage(const std::string& generator, const std::string& ending, const fs::path& out) {
    // The cpack beside the configured cmake is used, whatever PATH would find first.
    std::string cpack = (fs::path(KESTRIN_CMAKE).parent_path() / "cpack").string();
    // Packing gets 600 seconds instead of the usual 240; a run beyond that is ended and reads as
    // status -1.
    RunResult made = RunProgram(cpack,
                                {"--config", std::string(KESTRIN_BUILD_DIR) + "/CPackConfig.cmake", "-G",
                                 generator, "-B", out.string()},
                                {}, 600);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // path cannot do. The empty path tells the caller to stop.
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    // Iterating a folder that is not there would throw, so its existence is checked first.
    if (made.status != 0 || !fs::is_directory(out)) return {};
    // Only the top level of `out` is searched, and the first match in unspecified order wins. Both
    // tests pass a folder under a base they have just wiped, so no package of an earlier run can
    // be picked up.
    for (auto& e : fs::directory_iterator(out))
        if (e.path().filename().string().ends_with(ending)) return e.path();
    ADD_FAILURE() << "no " << ending << " package in " << out << ":\n" << made.out;
    return {};
}
} // namespace

TEST(KestrinPackage, TheArchiveInstalledInAFreshFolderPlaysTheMenu) {
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path base = fs::temp_directory_path() / ("kestrin-package-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::path out = base / "out", root = base / "root", elsewhere = base / "elsewhere";
    // tar's -C needs an existing folder and the game needs one to start in; `out` is left for
    // cpack to make.
    fs::create_directories(root);
    fs::create_directories(elsewhere);
    fs::path archive = MakePackage("TGZ", ".tar.gz", out);
    ASSERT_FALSE(archive.empty());
    RunResult unpacked = RunProgram("tar", {"xzf", archive.string(), "-C", root.string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    // The archive's one top folder is named like the file without ".tar.gz", 7 characters:
    // "x-1.0.tar.gz" gives "x-1.0". stem() would take off only ".gz".
    fs::path top = root / archive.filename().string().substr(0, archive.filename().string().size() - 7);
    ASSERT_TRUE(fs::is_directory(top)) << top;

    const fs::path exe = top / "bin" / "kestrin";
    ASSERT_TRUE(fs::is_regular_file(exe));
    EXPECT_TRUE(fs::is_regular_file(top / "lib" / "libREPlugin.so"));
    EXPECT_TRUE(fs::is_regular_file(top / "share" / "kestrin" / "content" / "scenes" / "Menu.json"));
    EXPECT_TRUE(fs::is_regular_file(top / "share" / "kestrin" / "content" / "fonts" / "latin.ttf"));
    std::string desktop = ReadAll(top / "share" / "applications" / "kestrin.desktop");
    // The newlines on both sides pin the whole line, so "TryExec=kestrin" or an Exec with a path
    // or arguments does not match.
    EXPECT_NE(desktop.find("\nExec=kestrin\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=kestrin\n"), std::string::npos) << desktop;
    // A PNG file starts with one non-text byte and then the letters "PNG", hence the offset of 1.
    EXPECT_EQ(ReadAll(top / "share" / "icons" / "hicolor" / "128x128" / "apps" / "kestrin.png").substr(1, 3),
              "PNG");
    // Stripped, naming its debug file, which stays out of the package and is kept in the build folder.
    std::string bin = ReadAll(exe);
    // Section names stand as plain text in an ELF file, so a byte search finds them without an ELF
    // reader.
    EXPECT_EQ(bin.find(".debug_info"), std::string::npos) << "the packaged game is not stripped";
    EXPECT_NE(bin.find(".gnu_debuglink"), std::string::npos);
    EXPECT_LT(fs::file_size(exe), fs::file_size(KESTRIN_EXE));
    EXPECT_FALSE(fs::exists(top / "bin" / ".debug"));
    fs::path debug = fs::path(KESTRIN_BUILD_DIR) / "debug" / "kestrin.debug";
    ASSERT_TRUE(fs::is_regular_file(debug));
    EXPECT_NE(ReadAll(debug).find(".debug_info"), std::string::npos);

    // The game starts in an empty folder outside the unpacked tree, so it cannot find its content
    // through the working folder.
    RunSetting there{{}, elsewhere.string()};
    const std::string prefs = (elsewhere / "prefs.db").string();
    RunResult menu =
        RunProgram(exe.string(), {"--offscreen", "--frames", "5", "--prefs", prefs, "Menu"}, there);
    if (menu.status != 0) {
        // Where the build's own game cannot draw offscreen either, the machine has no GL to offer.
        RunResult own = RunKestrin({"--offscreen", "--frames", "1", "--prefs", prefs, "Menu"});
        // If the build's own game draws here, the fault lies with the package and the checks below
        // report it. The skip returns at once, so the folder is removed before it.
        if (own.status != 0) {
            fs::remove_all(base);
            GTEST_SKIP() << "no offscreen GL context here: " << own.err;
        }
    }
    EXPECT_EQ(menu.status, 0) << menu.out << menu.err;
    EXPECT_NE(menu.out.find("the run ended after all its 5 frames (--frames 5), in scene Menu"),
              std::string::npos)
        << menu.out << menu.err;
    fs::remove_all(base);
}

// The .deb installs its files at their places under /usr (not inside a folder named after the package), and
// the game unpacked from it plays the Menu.
TEST(KestrinPackage, TheDebInstallsUnderUsrAndPlaysTheMenu) {
    fs::path base = fs::temp_directory_path() / ("kestrin-deb-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::path out = base / "out", root = base / "root", elsewhere = base / "elsewhere";
    fs::create_directories(root);
    fs::create_directories(elsewhere);
    fs::path deb = MakePackage("DEB", ".deb", out);
    ASSERT_FALSE(deb.empty());
    // The listing ends each file's line with its path; the leading " ./" and the closing newline
    // below make a match cover the whole path, not a tail of a deeper one.
    RunResult listed = RunProgram("dpkg-deb", {"-c", deb.string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(" ./usr/bin/kestrin\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(" ./usr/share/kestrin/content/scenes/Menu.json\n"), std::string::npos);
    EXPECT_NE(listed.out.find(" ./usr/share/applications/kestrin.desktop\n"), std::string::npos);
    EXPECT_EQ(listed.out.find("-Linux/"), std::string::npos) << listed.out;
    // -x only unpacks the files: it needs no root rights and leaves the system's package database
    // alone.
    RunResult unpacked = RunProgram("dpkg-deb", {"-x", deb.string(), root.string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const fs::path exe = root / "usr" / "bin" / "kestrin";
    ASSERT_TRUE(fs::is_regular_file(exe));
    RunSetting there{{}, elsewhere.string()};
    RunResult menu = RunProgram(
        exe.string(), {"--offscreen", "--frames", "5", "--prefs", (elsewhere / "prefs.db").string(), "Menu"},
        there);
    // The build's own game runs only when the packaged one has failed, as the right side of && is
    // skipped otherwise.
    if (menu.status != 0 &&
        RunKestrin({"--offscreen", "--frames", "1", "--prefs", (elsewhere / "own.db").string(), "Menu"})
                .status != 0) {
        fs::remove_all(base);
        GTEST_SKIP() << "no offscreen GL context here";
    }
    EXPECT_EQ(menu.status, 0) << menu.out << menu.err;
    EXPECT_NE(menu.out.find("in scene Menu"), std::string::npos) << menu.out << menu.err;
    fs::remove_all(base);
}
