/*
 * Runs the executable on a fixture level whose fog setting has the wrong type, and checks the exit
 * status and the place given in the error output.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace kestrin::testing;

// A bad render block stops the load with a located message before any scene runs.
TEST(KestrinLevelErrors, BadRenderBlockExitsThreeNamingFileAndPointer) {
    std::string level = std::string(KESTRIN_FIXTURES_DIR) + "/levels/bad_render.json";
    std::string prefs = (std::filesystem::temp_directory_path() /
                         ("kestrin-level-errors-" + std::to_string(::getpid()) + ".db"))
                            .string();
    RunResult r = RunKestrin({"--headless", "--frames", "3", "--quiet", "--prefs", prefs, level});
    EXPECT_EQ(r.status, 3) << r.err;
    // The file name and the pointer are searched for separately, which leaves the position printed
    // between them open.
    EXPECT_NE(r.err.find("bad_render.json:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": /render/fog: expected true or false"), std::string::npos) << r.err;
}
