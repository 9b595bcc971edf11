// What the game reads at run time lies in its content folder (and the preferences file), as on a phone: the
// interface draws its text with the fonts of content/fonts/ on a machine that has no fonts of its own.
#include "run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

const std::string kContent =
    fs::weakly_canonical(std::string(KESTRIN_FIXTURES_DIR) + "/../../content").string();

struct TempDir {
    fs::path dir;
    explicit TempDir(const std::string& tag) {
        dir = fs::temp_directory_path() / ("kestrin-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string operator/(const std::string& leaf) const { return (dir / leaf).string(); }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Offscreen(std::string& why) {
    TempDir t("offscreen-probe");
    RunResult r = RunKestrin({"--offscreen", "--frames", "1", "--quiet", "--prefs", t / "p.db", "Menu"});
    why = r.err;
    return r.status == 0;
}

// The screenshot's pixels inside the title label's rect that differ between two runs.
int DifferingPixels(const std::string& a, const std::string& b, const nlohmann::json& rect) {
    int wa = 0, ha = 0, wb = 0, hb = 0, n = 0;
    unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &n, 3);
    unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &n, 3);
    int count = -1;
    if (pa && pb && wa == wb && ha == hb) {
        count = 0;
        int x0 = rect[0].get<int>(), y0 = rect[1].get<int>();
        int x1 = std::min(wa, x0 + rect[2].get<int>()), y1 = std::min(ha, y0 + rect[3].get<int>());
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = std::max(0, x0); x < x1; ++x) {
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(pa[(y * wa + x) * 3 + c] - pb[(y * wb + x) * 3 + c]);
                count += d > 90;
            }
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return count;
}

nlohmann::json TitleRect(const std::string& dump) {
    auto d = nlohmann::json::parse(ReadAll(dump));
    for (auto& o : d["objects"])
        if (o.value("id", "") == "mn_title")
            for (auto& c : o["components"])
                if (c.value("type", "") == "Text") return c["facility"]["screenRect"];
    return nullptr;
}

} // namespace

// With an empty folder mounted over the system's fonts, the Menu's title is drawn: its rect differs from a
// run whose title text is cleared by the script.
TEST(ContentOnly, TheMenuDrawsItsTextWithTheSystemFontsHidden) {
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unshare -m is not allowed here (it needs root or user namespaces)";
    std::string why;
    if (!Offscreen(why)) GTEST_SKIP() << "no offscreen GL context here: " << why;
    TempDir t("fonts-hidden");
    {
        std::ofstream(t / "blank.json")
            << R"({"steps": [{"at": 0, "set": {"object": "mn_title", "component": "Text", "field": "text",
                  "value": ""}}]})";
    }
    auto run = [&](const std::string& shot, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {
            "-m",           "sh",
            "-c",           "mount -t tmpfs tmpfs /usr/share/fonts && exec \"$0\" \"$@\"",
            KESTRIN_EXE,    "--offscreen",
            "--frames",     "30",
            "--content",    kContent,
            "--prefs",      t / (shot + ".db"),
            "--screenshot", t / (shot + ".png"),
            "--dump",       t / (shot + ".json")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("Menu");
        return RunProgram("unshare", args);
    };
    RunResult text = run("text", {});
    ASSERT_EQ(text.status, 0) << text.out << text.err;
    EXPECT_EQ(text.out.find("UI font"), std::string::npos) << text.out;
    RunResult blank = run("blank", {"--input", t / "blank.json"});
    ASSERT_EQ(blank.status, 0) << blank.out << blank.err;
    // The fonts really were hidden from both runs.
    RunResult ls = RunProgram(
        "unshare", {"-m", "sh", "-c", "mount -t tmpfs tmpfs /usr/share/fonts && ls -A /usr/share/fonts"});
    EXPECT_EQ(ls.status, 0);
    EXPECT_EQ(ls.out, "");

    nlohmann::json rect = TitleRect(t / "text.json");
    ASSERT_TRUE(rect.is_array()) << "no rect of mn_title in the dump";
    int differing = DifferingPixels(t / "text.png", t / "blank.png", rect);
    // "KESTRIN" at 48 px covers well over a thousand pixels; a font that failed to load draws none.
    EXPECT_GT(differing, 500) << "rect " << rect.dump();
}

// Under strace, a run of the Menu opens nothing but its content folder, its preferences, the files it was
// told to write, and the system's libraries, drivers and their settings.
TEST(ContentOnly, ARunOpensNoFileOutsideItsContentAndPreferences) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    std::string why;
    if (!Offscreen(why)) GTEST_SKIP() << "no offscreen GL context here: " << why;
    TempDir t("opens");
    fs::create_directories(t / "home");
    fs::create_directories(t / "cache");
    RunSetting s;
    s.cwd = t.dir.string();
    // The leak checker of a sanitizer build cannot run under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    s.env = {{"HOME", t / "home"},
             {"XDG_CACHE_HOME", t / "cache"},
             {"XDG_CONFIG_HOME", t / "home/.config"},
             {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"}};
    RunResult r = RunProgram("strace",
                             {"-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o", t / "trace.txt",
                              KESTRIN_EXE, "--offscreen", "--frames", "30", "--content", kContent, "--prefs",
                              t / "prefs.db", "--screenshot", t / "shot.png", "Menu"},
                             s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string exeDir = fs::path(KESTRIN_EXE).parent_path().string();
    std::string home = t / "home";
    const std::vector<std::string> allowed = {
        kContent + "/", t / "prefs.db", t / "shot.png", t.dir.string(),
        // The navigation meshes the game bakes, kept in its own cache folder.
        t / "cache/kestrin/",
        // The system's libraries and drivers, and the settings they read.
        "/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/", "/etc/", "/dev/", "/sys/", "/proc/",
        "/usr/share/drirc.d", "/usr/share/glvnd/", "/usr/share/egl/", "/usr/share/alsa/",
        "/usr/share/vulkan/", "/usr/share/X11/", "/usr/share/locale/", "/usr/share/zoneinfo/",
        exeDir + "/alsoft.conf", home + "/.cache/mesa_shader_cache", home + "/.drirc", home + "/.alsoftrc",
        home + "/.config/alsoft.conf", home + "/.config/pulse", home + "/.pulse",
        t / "cache/mesa_shader_cache"};
    std::istringstream trace(ReadAll(t / "trace.txt"));
    std::regex opened(R"re(open(at2?|)?\((?:[^,]*, )?"([^"]*)")re");
    std::string line, outside;
    int contentFiles = 0;
    while (std::getline(trace, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, opened)) continue;
        std::string p = m[2];
        if (p.empty()) continue;
        if (p[0] != '/') p = (t.dir / p).string();
        bool ok = false;
        for (const std::string& a : allowed)
            ok = ok || p.rfind(a, 0) == 0;
        if (p.rfind(kContent + "/", 0) == 0) ++contentFiles;
        if (!ok && p.rfind(t / "prefs.db", 0) != 0) outside += "  " + p + "\n";
    }
    EXPECT_EQ(outside, "") << "opened outside the content folder and the preferences:\n" << outside;
    EXPECT_GT(contentFiles, 10); // the trace was read: the Menu's level, fonts, meshes and pictures
    EXPECT_NE(ReadAll(t / "trace.txt").find(kContent + "/fonts/latin.ttf"), std::string::npos);
}
