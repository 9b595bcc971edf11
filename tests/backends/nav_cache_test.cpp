// The bake cache: a bake is kept in memory and on disk, keyed by its whole input; a damaged or cut short file
// is ignored, the mesh baked again and the file replaced. The engine keeps the files, the Detour backend
// judges what is in them.
#include "backends/detour/nav_world.h"
#include "nav_test_level.h"
#include "platform/nav_bake_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace kestrin::detour::testing {
namespace {

namespace fs = std::filesystem;

class NavCache : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestrin-nav-cache-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        ::setenv("KESTRIN_NAV_CACHE", dir.c_str(), 1);
        ForgetNavBakeInMemory();
        level.Floor(8).Box({-2, 0, -0.5f}, {2, 2, 0.5f});
    }
    void TearDown() override {
        ::unsetenv("KESTRIN_NAV_CACHE");
        ForgetNavBakeInMemory();
        fs::remove_all(dir);
    }
    // Bakes in a fresh world and walks an agent around the wall: the mesh works, wherever it came from.
    void BakeAndWalk() {
        NavWorld nav;
        std::string error;
        ASSERT_TRUE(BuildNavMesh(nav, level.vertices, level.indices, settings, &error)) << error;
        AgentId id = nav.AddAgent({0, 0, -4}, AgentParams{}, nullptr);
        ASSERT_TRUE(nav.SetDestination(id, {0, 0, 4}, nullptr));
        for (int i = 0; i < 600 && glm::length(nav.Position(id) - glm::vec3(0, 0, 4)) > 0.3f; ++i)
            nav.Step(1.0f / 30, nullptr);
        EXPECT_LT(glm::length(glm::vec2(nav.Position(id).x, nav.Position(id).z) - glm::vec2(0, 4)), 0.3f);
    }
    std::string File() const { return NavBakeFile(level.vertices, level.indices, settings); }
    // A kept bake for this input that the backend takes.
    static bool FindBake(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                         const NavBuildSettings& settings, std::vector<unsigned char>& data) {
        NavWorld nav;
        return FindNavBake(vertices, indices, settings, data) &&
               nav.LoadMesh(data, vertices, indices, settings);
    }
    fs::path dir;
    TestLevel level;
    NavBuildSettings settings;
};

TEST_F(NavCache, BakeIsKeptAndFoundForTheSameInputOnly) {
    BakeAndWalk();
    ASSERT_TRUE(fs::exists(File()));
    std::vector<unsigned char> data;
    EXPECT_TRUE(FindBake(level.vertices, level.indices, settings, data));
    EXPECT_FALSE(data.empty());
    // From disk, as the next start finds it.
    ForgetNavBakeInMemory();
    EXPECT_TRUE(FindBake(level.vertices, level.indices, settings, data));
    BakeAndWalk();
    // Another setting or another triangle is another input.
    NavBuildSettings wider = settings;
    wider.agentRadius += 0.1f;
    EXPECT_FALSE(FindBake(level.vertices, level.indices, wider, data));
    TestLevel moved = level;
    moved.vertices[0].x += 0.5f;
    EXPECT_FALSE(FindBake(moved.vertices, moved.indices, settings, data));
    // Another input's bake under this input's name (stale, or put there) is refused for what it holds.
    NavWorld other;
    std::string error;
    ASSERT_TRUE(BuildNavMesh(other, level.vertices, level.indices, wider, &error)) << error;
    fs::copy_file(NavBakeFile(level.vertices, level.indices, wider), File(),
                  fs::copy_options::overwrite_existing);
    ForgetNavBakeInMemory();
    EXPECT_FALSE(FindBake(level.vertices, level.indices, settings, data));
    BakeAndWalk();
}

TEST_F(NavCache, DamagedFileIsIgnoredAndReplaced) {
    struct Damage {
        const char* what;
        void (*apply)(const std::string& path);
    };
    const Damage cases[] = {
        {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"one byte of the mesh flipped",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(fs::file_size(p) - 10));
             f.put('\x5a');
         }},
        {"sizes that do not add up",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40); // inside the counts after the mark, format and settings
             f.put('\x7f');
         }},
        {"not a cache file", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "hello"; }},
        {"empty", [](const std::string& p) { std::ofstream(p, std::ios::trunc); }},
        // Read as a file would be, it would wait for a writer for ever.
        {"a FIFO in its place",
         [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
    };
    BakeAndWalk();
    const std::string path = File();
    const auto goodSize = fs::file_size(path);
    for (const Damage& d : cases) {
        d.apply(path);
        ForgetNavBakeInMemory();
        std::vector<unsigned char> data;
        EXPECT_FALSE(FindBake(level.vertices, level.indices, settings, data)) << d.what;
        BakeAndWalk();
        EXPECT_EQ(fs::file_size(path), goodSize) << d.what;
        ForgetNavBakeInMemory();
        EXPECT_TRUE(FindBake(level.vertices, level.indices, settings, data)) << d.what;
    }
}

} // namespace
} // namespace kestrin::detour::testing
