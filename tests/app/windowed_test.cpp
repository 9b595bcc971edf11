// A windowed run, on a virtual X display: the window opens at the Menu, draws it, and the Menu's music
// reaches the sound device (OpenAL Soft's file-writing device stands in for a sound card).
#include "run.h"
#include "support/emulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::uint16_t U16(const std::string& b, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// RMS of a WAV file of 16-bit integer or 32-bit float samples; -1 when it is not one. The device writer
// leaves the data chunk's length open until it closes, so the data runs to the end of the file.
double WavRms(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
    int bits = 0;
    bool isFloat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        std::uint32_t len = U32(bytes, at + 4);
        std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            std::uint16_t tag = U16(bytes, body);
            bits = U16(bytes, body + 14);
            if (tag == 0xFFFE && body + 26 <= bytes.size()) tag = U16(bytes, body + 24); // the sub-format
            isFloat = tag == 3;
        } else if (id == "data") {
            double sum = 0;
            std::size_t n = 0;
            for (std::size_t p = body; p + bits / 8 <= bytes.size(); p += bits / 8, ++n) {
                double x = 0;
                if (isFloat && bits == 32) {
                    float f = 0;
                    std::memcpy(&f, bytes.data() + p, 4);
                    x = f;
                } else if (!isFloat && bits == 16) {
                    x = static_cast<std::int16_t>(U16(bytes, p)) / 32768.0;
                } else {
                    return -1;
                }
                sum += x * x;
            }
            return n ? std::sqrt(sum / static_cast<double>(n)) : -1;
        }
        at = body + len + (len & 1);
    }
    return -1;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

} // namespace

TEST(KestrinWindow, AWindowedRunDrawsTheMenuAndPlaysItsMusicOnTheSoundDevice) {
    std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
    fs::path dir = fs::temp_directory_path() / ("kestrin-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string wav = (dir / "device.wav").string(), shot = (dir / "menu.png").string();
    std::ofstream((dir / "alsoft.conf").string()) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav << "\n";

    std::vector<std::string> args = {"-a", "-s", "-screen 0 640x480x24"};
    for (const std::string& a :
         CommandFor(KESTRIN_EXE, {"--size", "320x180", "--frames", "30", "--screenshot", shot, "--prefs",
                                  (dir / "prefs.db").string(), "Menu"}))
        args.push_back(a);
    // The sanitized build checks this run for memory errors but not for leaks: the system's D-Bus and X
    // libraries that SDL's window opens keep allocations to the end (the offscreen runs check our own).
    RunSetting env{{{"ALSOFT_CONF", (dir / "alsoft.conf").string()}, {"LSAN_OPTIONS", "detect_leaks=0"}}, ""};
    RunResult r = RunProgram(xvfb, args, env, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // A window, not an offscreen run: its frames followed the clock. Its account is quiet: the start and the
    // end, no event lines.
    EXPECT_EQ(r.out.rfind("playing Menu in a window", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("scene Menu is now active"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the run ended after all its 30 frames (--frames 30), in scene Menu"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("frames in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" of real time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("screenshot: " + shot), std::string::npos) << r.out;

    // The picture holds the Menu: a PNG of the window's size, far from one flat colour (which compresses to a
    // few hundred bytes).
    std::string png = Slurp(shot);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) |
               (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 180u);
    EXPECT_GT(png.size(), 10000u);

    // The device got the Menu's music: well above silence.
    double rms = WavRms(Slurp(wav));
    EXPECT_GT(rms, 0.005) << "device output " << wav;
}

// What a person at a window reads: the start, warnings and the end, with --verbose every event too; the
// sound libraries say nothing of their own where there is no sound card; --seconds are seconds of the clock.
TEST(KestrinWindow, TheAccountIsQuietUnlessVerboseTheSoundLibrariesAreSilentAndSecondsAreReal) {
    std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
    fs::path dir = fs::temp_directory_path() / ("kestrin-window-quiet-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The ALSA device only: on a machine without a sound card both libraries have their say on opening it.
    std::ofstream((dir / "alsoft.conf").string()) << "[general]\ndrivers=alsa\n";
    RunSetting env{{{"ALSOFT_CONF", (dir / "alsoft.conf").string()}, {"LSAN_OPTIONS", "detect_leaks=0"}}, ""};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"-a", "-s", "-screen 0 640x480x24"};
        std::vector<std::string> k = {"--size", "160x90", "--prefs", (dir / "prefs.db").string()};
        k.insert(k.end(), extra.begin(), extra.end());
        for (const std::string& a : CommandFor(KESTRIN_EXE, k))
            args.push_back(a);
        return RunProgram(xvfb, args, env, 120);
    };

    RunResult quiet = run({"--seconds", "2", "Menu"});
    ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out.find("Menu Music plays"), std::string::npos) << quiet.out;
    for (const char* noise : {"ALSA lib", "AL lib"})
        EXPECT_EQ(quiet.err.find(noise), std::string::npos) << quiet.err;
    // Two seconds by the clock, however many frames they held.
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(quiet.out, m,
                          std::regex("the run ended after ([0-9.]+) s of real time \\(--seconds 2\\), "
                                     "[0-9]+ frames, in scene Menu\n")))
        << quiet.out;
    double real = std::stod(m[1].str());
    EXPECT_GE(real, 2.0);
    // Ended by the clock, not by game time: the game time it ran is no more than the real time. (How far past
    // two seconds the last frame ends depends on the machine's load, so no bound is set on that.)
    std::smatch g;
    ASSERT_TRUE(std::regex_search(quiet.out, g, std::regex("\ngame time ([0-9.]+) s over"))) << quiet.out;
    EXPECT_LE(std::stod(g[1].str()), real + 0.01) << quiet.out;
    EXPECT_TRUE(std::regex_search(quiet.out, std::regex("\ngame time [0-9.]+ s over [0-9]+ frames in [0-9.]+ "
                                                        "s of real time")))
        << quiet.out;
    EXPECT_EQ(quiet.out.find(" of 600"), std::string::npos) << quiet.out;

    RunResult verbose = run({"--frames", "5", "--verbose", "Menu"});
    ASSERT_EQ(verbose.status, 0) << verbose.out << verbose.err;
    EXPECT_NE(verbose.out.find("Menu Music plays \"menu_theme\""), std::string::npos) << verbose.out;
}

// A real window's session, its frames as long as the clock made them and its level load built whenever the
// thread finished, replays headless from its recording to the same trace, byte for byte.
TEST(KestrinWindow, ARecordedWindowedSessionReplaysHeadlessToTheSameTrace) {
    std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
    fs::path dir = fs::temp_directory_path() / ("kestrin-window-replay-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string recording = (dir / "session.json").string(), live = (dir / "live.jsonl").string(),
                replay = (dir / "replay.jsonl").string();
    // The demo's menu clicks, new game at 2.5 s: the level's background load starts in the window. Eight
    // seconds leave room for a loaded machine, whose first frames can take seconds, to reach the click.
    std::string menu = std::string(KESTRIN_CONTENT_DIR) + "/demo/playthrough.json";
    std::vector<std::string> args = {"-a", "-s", "-screen 0 640x480x24"};
    for (const std::string& a : CommandFor(
             KESTRIN_EXE, {"--size", "160x90", "--seconds", "8", "--quiet", "--input", menu, "--record",
                           recording, "--trace", live, "--prefs", (dir / "live.db").string(), "Menu"}))
        args.push_back(a);
    RunSetting env{{{"LSAN_OPTIONS", "detect_leaks=0"}}, ""};
    RunResult r = RunProgram(xvfb, args, env, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    RunResult again = RunKestrin({"--headless", "--quiet", "--input", recording, "--trace", replay, "--prefs",
                                  (dir / "replay.db").string(), "Menu"});
    ASSERT_EQ(again.status, 0) << again.err;
    std::string a = Slurp(live), b = Slurp(replay);
    EXPECT_NE(a.find(R"("scene":"Facility")"), std::string::npos) << "the level's load started";
    EXPECT_NE(Slurp(recording).find("\"frameTimes\":["), std::string::npos);
    EXPECT_TRUE(a == b) << "live:\n" << a.substr(0, 2000) << "\nreplay:\n" << b.substr(0, 2000);
}
