// Quality levels from content/quality.json: what each level imposes, and files that say something wrong.
#include "platform/render.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrin::testing {
namespace {

// Writes the text to a temporary file and loads that into the world's render state. The stream is
// a temporary that dies at the end of its statement, so the file is flushed and closed before
// LoadQuality opens it.
bool Load(World& w, const std::string& text, std::string& err) {
    std::string path = TempPath("quality.json");
    std::ofstream(path) << text;
    // A caller may pass the same string twice; clearing it keeps an earlier message from passing
    // for this load's.
    err.clear();
    return w.engine().render().LoadQuality(path, &err);
}

// Relies on a new World already holding the game's three levels with the last one, index 2,
// selected.
TEST(Quality, TheGameLevelsGoFromCoarseHardShadowsToFineSoftOnes) {
    World w;
    RenderState& r = w.engine().render();
    ASSERT_EQ(r.quality.names, (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(r.quality.level, 2);
    // Starting from 0 makes the first comparison demand a positive size at the lowest level; after
    // that each level must strictly beat the one before.
    int lastSize = 0;
    for (int level = 0; level < 3; ++level) {
        r.SetQualityLevel(level);
        // The resolution's enum value is the index into mapSizes, so the order of the enumerators
        // and of the array must agree.
        int size = r.quality.mapSizes[static_cast<int>(r.quality.shadowResolution)];
        EXPECT_GT(size, lastSize) << level;
        lastSize = size;
    }
    // The loop left level 2 selected, so this reads the top level's shadows.
    EXPECT_EQ(r.quality.shadows, ShadowQuality::All);
    r.SetQualityLevel(0);
    EXPECT_EQ(r.quality.shadows, ShadowQuality::HardOnly);
    // Edges and textures: unsmoothed and plain at the lowest level, the edge filter in the middle, four
    // samples a pixel at the top, with anisotropic filtering rising.
    const AntiAliasing smoothing[] = {AntiAliasing::None, AntiAliasing::Edge, AntiAliasing::Msaa4};
    int lastAnisotropy = 0;
    for (int level = 0; level < 3; ++level) {
        r.SetQualityLevel(level);
        EXPECT_EQ(r.quality.antiAliasing, smoothing[level]) << level;
        EXPECT_GT(r.quality.anisotropy, lastAnisotropy) << level;
        lastAnisotropy = r.quality.anisotropy;
    }
    EXPECT_EQ(lastAnisotropy, 8);
    // The shadow filter's taps: one at the lowest level, a few in the middle, nine at the top; the 3D
    // picture's share of the screen: half at the lowest level, the whole at the top.
    const int taps[] = {1, 4, 9};
    const float scales[] = {0.5f, 0.75f, 1.0f};
    for (int level = 0; level < 3; ++level) {
        r.SetQualityLevel(level);
        EXPECT_EQ(r.quality.shadowTaps, taps[level]) << level;
        EXPECT_FLOAT_EQ(r.quality.renderScale, scales[level]) << level;
    }
    // Level 2 is still selected after the loop. Going back to 0 first lets the check tell an
    // ignored call from one clamped to the last level: clamping 3 would give 2, not 0.
    r.SetQualityLevel(0);
    // A level that does not exist changes nothing.
    r.SetQualityLevel(3);
    EXPECT_EQ(r.quality.level, 0);
}

// One World serves all the cases: a refused file must leave its state alone, so each case starts
// from the same three levels, and the good file at the end shows that the refusals did not block a
// later load.
TEST(Quality, AFileSaysWhereItIsWrongAndTheLevelsStay) {
    World w;
    // The text is a whole quality file; the other string is a part of the expected error,
    // beginning with the path to the bad value inside the JSON.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {R"({"levels": []})", "/levels: expected a non-empty array"},
        {R"({"levels": [{"name": "A"}, {"name": "B", "shadowResolution": "Huge"}]})",
         "/levels/1/shadowResolution"},
        {R"({"levels": [{"name": "A", "shadows": 2}]})", "/levels/0/shadows"},
        {R"({"levels": [{"name": "A", "shadowDistance": -4}]})", "/levels/0/shadowDistance"},
        {R"({"levels": [{"name": "A"}], "default": 1})", "/default"},
        {R"({"levels": [{"name": "A"}], "shadowMapSizes": {"Low": 100000}})", "/shadowMapSizes/Low"},
        {R"({"levels": [{"shadows": "All"}]})", "/levels/0: expected an object with a \"name\""},
        {R"({"levels": [{"name": "A", "antiAliasing": "Msaa8"}]})", "/levels/0/antiAliasing"},
        {R"({"levels": [{"name": "A", "anisotropy": 0}]})", "/levels/0/anisotropy"},
        {R"({"levels": [{"name": "A", "anisotropy": 2.5}]})", "/levels/0/anisotropy"},
        {R"({"levels": [{"name": "A", "shadowTaps": 25}]})", "/levels/0/shadowTaps: expected 1, 4 or 9"},
        {R"({"levels": [{"name": "A", "shadowTaps": "9"}]})", "/levels/0/shadowTaps: expected 1, 4 or 9"},
        {R"({"levels": [{"name": "A", "renderScale": 0.4}]})", "/levels/0/renderScale: expected a share"},
        {R"({"levels": [{"name": "A", "renderScale": 1.01}]})", "/levels/0/renderScale"},
        {R"({"levels": [{"name": "A", "renderScale": "half"}]})", "/levels/0/renderScale"},
        {R"({"levels": [{"name": "A", "dynamicResolution": 1}]})", "/levels/0/dynamicResolution"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(Load(w, c.text, err)) << c.text;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // None of the bad files has three levels, so a partial load would show in the count. In
        // the second case "A" is good and "B" is not: storing levels while reading would leave one
        // name here.
        EXPECT_EQ(w.engine().render().quality.names.size(), 3u) << "the levels stay as they were";
    }
    std::string err;
    // Gives no "default". Level 2 was selected until now and would lie outside a list of one, so
    // the load has to bring the selection back to 0.
    ASSERT_TRUE(Load(w, R"({"levels": [{"name": "Only", "shadowResolution": "VeryHigh", "shadows": "Disable",
                           "shadowDistance": 9, "antiAliasing": "Edge", "anisotropy": 16,
                           "shadowTaps": 4, "renderScale": 0.5, "dynamicResolution": true}],
                           "shadowMapSizes": {"VeryHigh": 1024}})",
                     err))
        << err;
    const QualityState& q = w.engine().render().quality;
    EXPECT_EQ(q.names, std::vector<std::string>{"Only"});
    EXPECT_EQ(q.level, 0);
    EXPECT_EQ(q.shadows, ShadowQuality::Disable);
    EXPECT_FLOAT_EQ(q.shadowDistance, 9);
    // Index 3 is the VeryHigh slot, the one size this file sets.
    EXPECT_EQ(q.mapSizes[3], 1024);
    EXPECT_EQ(q.antiAliasing, AntiAliasing::Edge);
    EXPECT_EQ(q.anisotropy, 16);
    EXPECT_EQ(q.shadowTaps, 4);
    EXPECT_FLOAT_EQ(q.renderScale, 0.5f);
    EXPECT_TRUE(q.dynamicResolution);
}

// A damaged budget is a warning naming it and keeps its default; the file and its other budgets still load.
TEST(Quality, ADamagedBudgetKeepsItsDefault) {
    // The expected values come from a freshly made AssetBudgets, so changing a default needs no
    // change here.
    const AssetBudgets defaults;
    struct Case {
        const char* budgets;
        const char* says;
    } cases[] = {
        {R"({"meshVertices": "many"})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": -5})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": 0})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": 2.5})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": 1e300})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": 99999999999999999999999})", "/budgets/meshVertices: expected a whole number"},
        {R"({"meshVertices": 5000000000})",
         "/budgets/meshVertices: expected a whole number from 1 to 4294967295"},
        {R"({"texturePixels": 100000000})", "/budgets/texturePixels: expected a whole number"},
        {R"({"meshVerts": 7})", "/budgets/meshVerts: not a budget"},
        {R"([1, 2])", "/budgets: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budgets);
        // Each case needs its own World, because these loads succeed and would carry their state
        // into the next case.
        World w;
        std::string path = TempPath("quality.json");
        // Only the value of "budgets" differs between cases. The last brace closes the outer
        // object, so the array case still makes valid JSON and fails on its type alone.
        std::ofstream(path) << std::string(R"({"levels": [{"name": "A"}], "budgets": )") + c.budgets + "}";
        std::string err;
        std::vector<std::string> warnings;
        ASSERT_TRUE(w.engine().render().LoadQuality(path, &err, &warnings)) << err;
        // Must stop the test on failure, since the next line reads the first warning.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        const AssetBudgets& b = w.engine().render().assetBudgets;
        // Catches a value that is stored in spite of its warning, also after wrapping: 5000000000
        // cut to 32 bits would be 705032704, not the default.
        EXPECT_EQ(b.meshVertices, defaults.meshVertices);
        EXPECT_EQ(b.texturePixels, defaults.texturePixels);
        EXPECT_EQ(w.engine().render().quality.names, std::vector<std::string>{"A"});
    }
    // A damaged budget between two good ones: both neighbours must be taken, whichever side of it
    // they stand on.
    World w;
    std::string path = TempPath("quality.json");
    std::ofstream(path) << R"({"levels": [{"name": "A"}],
                             "budgets": {"nodeInstances": 50, "meshIndices": "lots", "sceneDecodedBytes": 4096}})";
    std::string err;
    std::vector<std::string> warnings;
    ASSERT_TRUE(w.engine().render().LoadQuality(path, &err, &warnings)) << err;
    EXPECT_EQ(warnings.size(), 1u);
    const AssetBudgets& b = w.engine().render().assetBudgets;
    EXPECT_EQ(b.nodeInstances, 50u);
    EXPECT_EQ(b.sceneDecodedBytes, 4096u);
    EXPECT_EQ(b.meshIndices, defaults.meshIndices);
}

} // namespace
} // namespace kestrin::testing
