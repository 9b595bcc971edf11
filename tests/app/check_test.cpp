// kestrin check: every error and warning of the content in one run, and the exit status a CI step reads.
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

const std::string kContent = std::string(KESTRIN_FIXTURES_DIR) + "/../../content";

// A copy of the shipped content to break, removed at the end.
struct ContentCopy {
    fs::path dir;
    explicit ContentCopy(const std::string& tag) {
        dir = fs::temp_directory_path() / ("kestrin-check-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(kContent, dir, fs::copy_options::recursive);
    }
    ~ContentCopy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const std::string& rel, const std::string& text) const { std::ofstream(dir / rel) << text; }
    std::string Read(const std::string& rel) const {
        std::ifstream in(dir / rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

bool Has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

} // namespace

// Five different faults of one level, all reported in one run with their places; a load stops at the first.
TEST(KestrinCheck, AllFiveErrorsOfALevelInOneRun) {
    std::string level = std::string(KESTRIN_FIXTURES_DIR) + "/levels/five_errors.json";
    RunResult r = RunKestrin({"check", level});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    const char* expected[] = {
        "five_errors.json:6:33: object \"lamp\", Lantern, /objects/1/components/0/type: unknown component "
        "type "
        "\"Lantern\"",
        "five_errors.json:9:76: object \"walker\", CharacterBody, /objects/2/components/0/colour: unknown "
        "field "
        "\"colour\" of CharacterBody",
        "five_errors.json:11:88: object \"walker\", PlayerController, /objects/2/components/1/speed: "
        "expected a "
        "number, found a string",
        "five_errors.json:12:72: object \"camera\", /objects/3/parent: dangling reference: no object with id "
        "\"nobody\"",
        "five_errors.json:14:13: object \"floor\", /objects/4/id: duplicate id \"floor\"",
    };
    for (const char* e : expected)
        EXPECT_TRUE(Has(r.out, std::string("error: ") + KESTRIN_FIXTURES_DIR + "/levels/" + e)) << e << "\n"
                                                                                                << r.out;
    EXPECT_TRUE(Has(r.out, "kestrin check: 4 files, 5 errors, 0 warnings\n")) << r.out;

    // The same file in a normal run still fails to load, at its first error, and nothing plays.
    RunResult run = RunKestrin({"--headless", "--frames", "3", "--quiet", level});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(Has(run.err, "unknown component type \"Lantern\"")) << run.err;
    EXPECT_FALSE(Has(run.err, "duplicate id")) << run.err;
}

// Faults spread over the content folder (a settings file, a fragment, an input script, a mesh, a missing
// picture) all come out of one check of everything; warnings alone keep status 0.
TEST(KestrinCheck, EveryFaultOfTheContentFolderAtOnce) {
    {
        ContentCopy c("warn");
        fs::remove(c.dir / "textures/wood.png");
        RunResult r = RunKestrin({"check", "--content", c.dir.string()});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Has(r.out, "warning: scenes/facility/level.json:")) << r.out;
        EXPECT_TRUE(Has(r.out, "file \"textures/wood.png\" does not exist in the content folder")) << r.out;
        EXPECT_TRUE(Has(r.out, " 0 errors, ")) << r.out;
    }
    ContentCopy c("errors");
    c.Write("quality.json", "{\"levels\": [");
    c.Write("demo/sample_walk.json", "{\"steps\": [{\"from\": 0, \"to\": 1, \"jump\": true}]}");
    c.Write("meshes/crate.gltf", "not a mesh at all");
    std::string audio = c.Read("scenes/facility/audio.json");
    std::size_t at = audio.find("\"type\": \"GlobalAtmosphere\"");
    ASSERT_NE(at, std::string::npos);
    c.Write("scenes/facility/audio.json", audio.replace(at, 26, "\"type\": \"GlobalAtmosfere\""));
    RunResult r = RunKestrin({"check", "--content", c.dir.string()}, 600);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "error: quality.json:1:13: malformed JSON")) << r.out;
    EXPECT_TRUE(Has(r.out, "error: demo/sample_walk.json:1:")) << r.out;
    EXPECT_TRUE(Has(r.out, "jump")) << r.out;
    EXPECT_TRUE(Has(r.out, "error: scenes/facility/audio.json:")) << r.out;
    EXPECT_TRUE(Has(r.out, "unknown component type \"GlobalAtmosfere\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "mesh \"meshes/crate.gltf\" cannot be read")) << r.out;
    // The fragment is in several scenes; its error is told once.
    const std::string once = "unknown component type \"GlobalAtmosfere\"";
    EXPECT_EQ(r.out.find(once, r.out.find(once) + 1), std::string::npos) << r.out;
    EXPECT_TRUE(Has(r.out, " 3 errors, ")) << r.out;
}

TEST(KestrinCheck, SceneNamesTheCheckFlagAndBadArguments) {
    RunResult named = RunKestrin({"--check", "--content", kContent, "Sample"});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_TRUE(Has(named.out, " 0 errors, ")) << named.out;
    RunResult unknown = RunKestrin({"check", "--content", kContent, "NoSuchScene"});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_TRUE(Has(unknown.out, "error: no scene \"NoSuchScene\" in the catalogue")) << unknown.out;
    EXPECT_EQ(RunKestrin({"check", "--frames", "3"}).status, 2);
    EXPECT_EQ(RunKestrin({"check", "--content"}).status, 2);
}
