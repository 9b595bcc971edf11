// Where a JSON pointer lands in a file's text: the line and column an error names. Many pointers into one
// text (a script's thousands of sets) go through one locator and must land where single lookups do.
#include "platform/json_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrin::jsonutil;

namespace {

// Escaped keys, a string holding brackets and quotes, a line break inside a list, a tab and CRLF, a key
// given twice, and columns after two-byte characters.
const std::string kText = "{\"a\": [10, {\"b~/c\": \"\xc3\xa9\\\"x\", \"d\": [1,\r\n  2]}],\n"
                          "\t\"\xc3\xa9\": {\"x\": 1, \"x\": [ ]}, \"k\": [[], {}, \"}]\"]}\n";

struct Case {
    const char* pointer;
    std::size_t line, column;
};
const Case kCases[] = {
    {"", 1, 1},
    {"/a", 1, 7},
    {"/a/0", 1, 8},
    {"/a/1", 1, 12},
    {"/a/1/b~0~1c", 1, 21},
    {"/a/1/d", 1, 34},
    {"/a/1/d/1", 2, 3},
    {"/\xc3\xa9", 3, 7},
    {"/\xc3\xa9/x", 3, 13}, // the first of a key given twice
    {"/k/1", 3, 37},
    {"/k/2", 3, 41},
    // What is not there points at the deepest value on its way.
    {"/a/1/d/2", 1, 34},
    {"/a/9", 1, 7},
    {"/a/x", 1, 7},
    {"/\xc3\xa9/y", 3, 7},
    {"/a/99999999999999999999999", 1, 7}, // an index beyond any count, never an exception
};

} // namespace

TEST(JsonLocate, PointersLandOnTheirValuesAndMissingOnesOnTheDeepestThatExists) {
    TextLocator many(kText);
    for (const Case& c : kCases) {
        TextPosition one = PositionOf(kText, c.pointer);
        EXPECT_EQ(one.line, c.line) << c.pointer;
        EXPECT_EQ(one.column, c.column) << c.pointer;
        TextPosition shared = many.PositionOf(c.pointer);
        EXPECT_EQ(shared.line, c.line) << c.pointer;
        EXPECT_EQ(shared.column, c.column) << c.pointer;
    }
    EXPECT_EQ(many.Located("s.json", "/a/1/d/1"), "s.json:2:3");
}

TEST(JsonLocate, EveryEntryOfALongListOnOneLineIsFoundAtItsColumn) {
    // Wider than the locator's blocks, with characters of several bytes before each entry.
    std::string text = "[";
    std::vector<std::size_t> columns;
    std::size_t column = 2;
    for (int i = 0; i < 3000; ++i) {
        if (i) {
            text += ", ";
            column += 2;
        }
        columns.push_back(column);
        text += "\"\xd0\x96" + std::to_string(i) + "\"";
        column += 3 + std::to_string(i).size();
    }
    text += "]";
    TextLocator locator(text);
    for (int i = 0; i < 3000; i += 7) {
        TextPosition p = locator.PositionOf("/" + std::to_string(i));
        EXPECT_EQ(p.line, 1u);
        ASSERT_EQ(p.column, columns[static_cast<std::size_t>(i)]) << i;
    }
}
