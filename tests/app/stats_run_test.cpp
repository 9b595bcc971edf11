// --stats on a scripted offscreen run: the figures at the top of the picture and the account's medians.
#include "run.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// Both paths are made canonical, which folds the "/../../" away. kContent is built from kFixtures,
// so the two must stay in this order.
const std::string kFixtures = fs::weakly_canonical(KESTRIN_FIXTURES_DIR).string();
const std::string kContent = fs::weakly_canonical(kFixtures + "/../../content").string();

// Pixels of [x0, x1) x [y0, y1) that differ clearly between two screenshots; -1 when either cannot be read
// or their sizes differ.
int Differing(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1) {
    int wa = 0, ha = 0, wb = 0, hb = 0, n = 0;
    // The last argument asks for 3 channels whatever the file holds, so the index arithmetic below
    // can count on RGB; n receives the file's own count and is not used.
    unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &n, 3);
    unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &n, 3);
    int count = -1;
    // A region reaching past the right or bottom edge also leaves -1, which fails both callers: it
    // is neither above 300 nor equal to 0.
    if (pa && pb && wa == wb && ha == hb && x1 <= wa && y1 <= ha) {
        count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The sum over three channels runs from 0 to 765. A change of 20 in each gives 60
                // and is not counted; 21 in each gives 63 and is.
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(pa[(y * wa + x) * 3 + c] - pb[(y * wb + x) * 3 + c]);
                count += d > 60;
            }
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return count;
}

TEST(KestrinStats, AnOffscreenRunShowsTheFiguresInItsCornerAndTheirMedians) {
    const fs::path dir = fs::temp_directory_path() / ("kestrin-stats-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string level = kFixtures + "/render/stats_shapes.json";
    // Both runs share everything but the picture's name and --stats, so a difference between the
    // pictures comes from the figures.
    auto run = [&](const std::string& shot, bool stats) {
        std::vector<std::string> args{"--offscreen",
                                      "--size",
                                      "640x360",
                                      "--frames",
                                      "3",
                                      "--content",
                                      kContent,
                                      "--prefs",
                                      (dir / "p.db").string(),
                                      "--screenshot",
                                      (dir / shot).string()};
        if (stats) args.push_back("--stats");
        args.push_back(level);
        return RunKestrin(args);
    };
    RunResult plain = run("plain.png", false);
    // Only this status together with this message skips; another failure goes on to the assertion.
    if (plain.status == 2 && plain.err.find("cannot render offscreen") != std::string::npos)
        GTEST_SKIP() << "no offscreen rendering on this machine: " << plain.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    RunResult shown = run("stats.png", true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The region is 80 x 40, 3200 pixels, of which more than 300 must change.
    EXPECT_GT(Differing((dir / "plain.png").string(), (dir / "stats.png").string(), 280, 0, 360, 40), 300);
    // Far from the figures, 9600 pixels at the bottom left must stay as they were.
    EXPECT_EQ(Differing((dir / "plain.png").string(), (dir / "stats.png").string(), 0, 280, 120, 360), 0);
    EXPECT_EQ(plain.out.find("renderer per frame"), std::string::npos) << plain.out;
    std::smatch m;
    // The groups are numbered in the order of the text: 1 draw calls, 2 triangles, 3 GL calls, 4
    // state changes, 5 bytes.
    const std::regex line(R"(renderer per frame \(median of 3 frames\): (\d+) draw calls, (\d+) triangles, )"
                          R"((\d+) GL calls, (\d+) state changes, (\d+) bytes uploaded)");
    ASSERT_TRUE(std::regex_search(shown.out, m, line)) << shown.out;
    // Four meshes that cannot share a draw, and the corner's own.
    EXPECT_GE(std::stoull(m[1]), 5u);
    EXPECT_GT(std::stoull(m[2]), 48u);
    // Draws and state changes are not all the GL calls: with 5 and 10 of them, at least 16 calls
    // are expected.
    EXPECT_GT(std::stoull(m[3]), std::stoull(m[1]) + std::stoull(m[4]));
    // With an error code, a folder that cannot be removed does not throw and fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
