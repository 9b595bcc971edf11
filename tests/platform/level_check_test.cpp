// The content check: a level built as a load builds it, going on past each error to report every one.
#include "platform/level.h"
#include "probe.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
std::size_t CountWith(const std::vector<std::string>& v, const std::string& part) {
    std::size_t n = 0;
    for (auto& s : v)
        n += s.find(part) != std::string::npos;
    return n;
}
} // namespace

// One fault in every step of the build: the check lists them all, each once and located, and its first is
// the error a load stops at.
TEST(LevelCheck, ReportsAnErrorOfEveryStepAndItsFirstIsTheLoadsError) {
    RegisterProbe();
    World w;
    const char* level = R"({"extra": 1, "navigation": {"cellSize": -1}, "render": {"fog": "yes"},
  "include": ["scenes/no_such_fragment.json"],
  "objects": [
    5,
    {"id": "a", "colour": 1, "layer": 40, "components": [
      {"type": "Probe", "counter": "x", "label": 3, "target": {"object": "zz"}},
      {"type": "Nope"},
      {"type": "Probe", "enabled": "yes"}]},
    {"id": "a"},
    {"id": "b", "parent": "c"}, {"id": "c", "parent": "b"},
    {"id": "d", "parent": "d"},
    {"id": "e", "parent": "zz"},
    {"name": "no id"},
    {"id": "w", "components": [{"type": "Probe", "needTarget": true}]}]})";
    const char* expected[] = {
        "test.json:1:11: /extra: unknown top-level entry \"extra\"",
        "/include/0: included file scenes/no_such_fragment.json",
        "/navigation/cellSize: expected a positive number",
        "/render/fog: expected true or false",
        "/objects/0: expected an object, found a number",
        "object \"a\", /objects/1/colour: unknown object entry \"colour\"",
        "object \"a\", /objects/1/layer: expected a layer number from 0 to 31",
        "object \"a\", Nope, /objects/1/components/1/type: unknown component type \"Nope\"",
        "object \"a\", Probe, /objects/1/components/2/enabled: expected true or false",
        "object \"a\", /objects/2/id: duplicate id \"a\"",
        "/objects/7/id: expected a non-empty string id",
        "object \"d\", /objects/5/parent: parent \"d\" would make a cycle",
        "object \"e\", /objects/6/parent: dangling reference: no object with id \"zz\"",
        "would make a cycle", // b and c
        "object \"a\", Probe, /objects/1/components/0/counter: expected an integer, found a string",
        "object \"a\", Probe, /objects/1/components/0/label: expected a string, found a number",
        "/objects/1/components/0/target/object: dangling reference: no object with id \"zz\"",
    };
    BuiltScene built;
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneText(level, "test.json", "Test", built, errors));
    ASSERT_EQ(errors.size(), std::size(expected)) << ::testing::PrintToString(errors);
    for (const char* e : expected)
        EXPECT_GE(CountWith(errors, e), 1u) << e << "\n" << ::testing::PrintToString(errors);
    EXPECT_EQ(CountWith(errors, "would make a cycle"), 2u);
    for (auto& e : errors)
        EXPECT_EQ(e.rfind("test.json:", 0), 0u) << e; // every one with its line and column
    // The component whose fields all loaded is still validated.
    EXPECT_EQ(CountWith(built.warnings, "object \"w\" (w), Probe.target: empty"), 1u)
        << ::testing::PrintToString(built.warnings);

    std::string loadError;
    BuiltScene loaded;
    EXPECT_FALSE(BuildSceneFromText(level, "test.json", "Test", loaded, &loadError));
    EXPECT_EQ(loadError, errors.front());
    EXPECT_TRUE(loaded.objects.empty());
}

// A chain deeper than the limit is one error, and a file of endless errors is cut short, saying so.
TEST(LevelCheck, DeepChainsAndEndlessErrorsEndInAFewLines) {
    World w;
    std::string deep = R"({"objects": [{"id": "o0"})";
    for (std::size_t i = 1; i < kMaxHierarchyDepth + 2; ++i)
        deep += ",{\"id\": \"o" + std::to_string(i) + "\", \"parent\": \"o" + std::to_string(i - 1) + "\"}";
    deep += "]}";
    BuiltScene built;
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneText(deep, "deep.json", "Deep", built, errors));
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("/objects/1000/parent: the hierarchy is deeper than the limit"),
              std::string::npos)
        << errors[0];

    std::string many = R"({"objects": [)";
    for (int i = 0; i < 300; ++i)
        many += std::string(i ? "," : "") + "{\"id\": \"x" + std::to_string(i) +
                "\", \"components\": [{\"type\": \"Nope\"}]}";
    many += "]}";
    errors.clear();
    EXPECT_FALSE(CheckSceneText(many, "many.json", "Many", built, errors));
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors.back(), "many.json: the check of this file stopped after 100 errors");
}
