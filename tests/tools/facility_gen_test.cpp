// The facility generator is deterministic and its output is what the repository holds: two runs into fresh
// folders give the same bytes, equal to the committed files, and no generated folder keeps a stale file.
#include "support/world.h"

#include "support/emulator.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern "C" char** environ;

namespace fs = std::filesystem;

namespace {

int RunGenerator(const fs::path& out) {
    std::vector<std::string> cmd = kestrin::testing::CommandFor(FACILITY_GEN, {out.string()});
    std::vector<char*> argv;
    for (auto& a : cmd)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under root, by its path relative to root.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = Bytes(e.path());
    return files;
}

fs::path FreshDir(const std::string& name) {
    fs::path p = kestrin::testing::TempPath(name);
    fs::remove_all(p);
    return p;
}

} // namespace

TEST(FacilityGenerator, TwoRunsGiveTheCommittedFilesByteForByte) {
    const fs::path a = FreshDir("facility_gen_a"), b = FreshDir("facility_gen_b");
    ASSERT_EQ(RunGenerator(a), 0);
    ASSERT_EQ(RunGenerator(b), 0);
    auto first = Tree(a), second = Tree(b);
    ASSERT_GT(first.size(), 50u);
    EXPECT_EQ(first.size(), second.size());
    const fs::path content = kestrin::testing::ContentDir();
    for (auto& [path, bytes] : first) {
        SCOPED_TRACE(path);
        auto it = second.find(path);
        ASSERT_NE(it, second.end());
        EXPECT_TRUE(it->second == bytes) << "differs between runs";
        ASSERT_TRUE(fs::is_regular_file(content / path)) << "not committed";
        EXPECT_TRUE(Bytes(content / path) == bytes)
            << "committed file is stale: run the facility_content target";
    }
    // The folders the generator owns hold nothing it did not write.
    for (const char* owned : {"meshes", "textures", "ui"})
        for (auto& [path, bytes] : Tree(content / owned))
            EXPECT_TRUE(first.count(std::string(owned) + "/" + path))
                << owned << "/" << path << " is not generated";
    // Each kind of output is there: textures as PNG, meshes as glTF 2.0 with their buffers inside.
    ASSERT_TRUE(first.count("textures/concrete.png"));
    EXPECT_EQ(first["textures/concrete.png"].substr(1, 3), "PNG");
    ASSERT_TRUE(first.count("meshes/shelf.gltf"));
    EXPECT_NE(first["meshes/shelf.gltf"].find("\"version\": \"2.0\""), std::string::npos);
    EXPECT_NE(first["meshes/shelf.gltf"].find("data:application/octet-stream;base64,"), std::string::npos);
    EXPECT_TRUE(first.count("scenes/facility/level.json"));
    fs::remove_all(a);
    fs::remove_all(b);
}
