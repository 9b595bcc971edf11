// Hostile level files: numbers outside their field's range and deep hierarchies are located load errors.
#include "game.h"
#include "platform/level.h"
#include "support/world.h"

#include <gtest/gtest.h>

using namespace kestrin;
using kestrin::testing::World;

namespace {

// Returns the loader's error text and, through ok, its verdict, so a test can check that a level
// was refused and also why.
std::string Build(const std::string& text, bool* ok = nullptr) {
    RegisterGameComponents();
    World w; // the content folder and the asset kinds
    BuiltScene s;
    std::string err;
    bool built = BuildSceneFromText(text, "hostile.json", "Hostile", s, &err);
    if (ok) *ok = built;
    return err;
}

// The value is pasted in unquoted, so the parser meets the number exactly as the test spells it,
// even one no C++ type could hold.
std::string IntLevel(const std::string& value) {
    return R"({"objects": [{"id": "a", "components": [{"type": "ActiveByConditionIfSaveKey", "Valor": )" +
           value + "}]}]}";
}

// A chain of n objects, each the parent of the next; listed children first when reversed.
std::string Chain(int n, bool childrenFirst) {
    std::string s = R"({"objects": [)";
    for (int k = 0; k < n; ++k) {
        // With n = 3 and childrenFirst the ids come out as o2, o1, o0, otherwise as o0, o1, o2.
        // Parents are named by id, so both orders describe the same hierarchy.
        int i = childrenFirst ? n - 1 - k : k;
        s += (k ? "," : "") + std::string(R"({"id": "o)") + std::to_string(i) + "\"";
        // o0 gets no parent and is the root of the chain.
        if (i > 0) s += R"(, "parent": "o)" + std::to_string(i - 1) + "\"";
        s += "}";
    }
    return s + "]}";
}

} // namespace

TEST(HostileLevel, NumbersOutOfRangeOfTheirFieldAreLocatedErrors) {
    // The bounds sit just past a type's edge: 2147483648 and -2147483649 are one beyond a 32-bit
    // int, and 1e39 fits a double but not a float. The layer 4294967297 is 2^32 + 1, which would
    // wrap to the valid layer 1 if it were narrowed before the range check.
    struct Case {
        std::string level, expect;
    } cases[] = {
        {IntLevel("1e30"), "/objects/0/components/0/Valor: the number 1e+30 is not a whole number"},
        {IntLevel("2147483648"),
         "/objects/0/components/0/Valor: the number 2147483648 is not a whole number"},
        {IntLevel("-2147483649"), "/components/0/Valor: the number -2147483649 is not a whole number"},
        {IntLevel("18446744073709551615"), "/components/0/Valor: the number 18446744073709551615"},
        {IntLevel("-1.5"), "/components/0/Valor: the number -1.5 is not a whole number"},
        {IntLevel("1e330"), "hostile.json: "}, // beyond a double: the parser's own refusal, not an abort
        {R"({"objects": [{"id": "a", "layer": 1e30}]})",
         "/objects/0/layer: expected a layer number from 0 to 31"},
        {R"({"objects": [{"id": "a", "layer": 4294967297}]})", "/objects/0/layer: expected a layer number"},
        {R"({"objects": [{"id": "a", "position": [0, 1e39, 0]}]})",
         "/objects/0/position: expected [x, y, z]"},
        {R"({"objects": [], "navigation": {"cellSize": 1e300}})",
         "/navigation/cellSize: expected a positive number"},
        {R"({"objects": [], "render": {"fogDensity": -1e39}})",
         "/render/fogDensity: the number -1e+39 is beyond"},
    };
    for (auto& c : cases) {
        // Starts as the opposite of the expected result, so the check passes only if Build has
        // written to it.
        bool ok = true;
        std::string err = Build(c.level, &ok);
        EXPECT_FALSE(ok) << c.level;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.level << "\n" << err;
    }
    // In range, written as a whole number with a fraction or exponent, still loads.
    for (const char* v : {"2147483647", "-2147483648", "2.0", "1e3"}) {
        bool ok = false;
        std::string err = Build(IntLevel(v), &ok);
        EXPECT_TRUE(ok) << v << ": " << err;
    }
}

TEST(HostileLevel, HierarchyDeeperThanTheLimitIsRefusedInEitherListingOrder) {
    // A chain of exactly limit objects is the deepest that loads, and one more is refused. The
    // message checked below spells out 1000, so changing the constant means changing that text
    // too.
    const int limit = static_cast<int>(kMaxHierarchyDepth);
    for (bool childrenFirst : {false, true}) {
        bool ok = false;
        std::string err = Build(Chain(limit, childrenFirst), &ok);
        EXPECT_TRUE(ok) << err;
        err = Build(Chain(limit + 1, childrenFirst), &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find("hostile.json:1:"), std::string::npos) << err;
        EXPECT_NE(err.find(", /objects/"), std::string::npos) << err;
        EXPECT_NE(err.find("/parent: the hierarchy is deeper than the limit of 1000 levels"),
                  std::string::npos)
            << err;
    }
    // A chain far past the limit, listed children first, is refused before any transform is linked.
    bool ok = true;
    std::string err = Build(Chain(20000, true), &ok);
    EXPECT_FALSE(ok);
    // Only the start of the message is printed on failure, to keep the output short.
    EXPECT_NE(err.find("deeper than the limit"), std::string::npos) << err.substr(0, 300);
}

TEST(HostileLevel, ParentCyclesAreStillLocated) {
    bool ok = true;
    // The three parents form a ring a, c, b, a with no root. The checks don't fix which of the
    // three objects gets the blame.
    std::string err = Build(
        R"({"objects": [{"id": "a", "parent": "c"}, {"id": "b", "parent": "a"}, {"id": "c", "parent": "b"}]})",
        &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("/parent: parent \""), std::string::npos) << err;
    EXPECT_NE(err.find("would make a cycle"), std::string::npos) << err;
    err = Build(R"({"objects": [{"id": "a", "parent": "a"}]})", &ok);
    // Column 36 is the opening quote of the parent's value, so the error points at the value and
    // not at the object or the key.
    EXPECT_NE(err.find("hostile.json:1:36: object \"a\", /objects/0/parent: parent \"a\" would make a cycle"),
              std::string::npos)
        << err;
}
