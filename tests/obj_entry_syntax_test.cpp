// The standard OBJ statement syntax that zobrix-import and
// zobrix-triangulate share: where a continued line is cut, which face entries
// name a vertex, and where a comment starts.

#include "text/obj_statement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ObjEntrySyntax, AContinuedLineIsCutAtItsLastBackslash)
{
    struct row {
        const char* line;
        const char* before;
    };
    const row rows[] = {
        {"f 1 2 \\", "f 1 2 "},
        {"f 1 2\\", "f 1 2"},
        {"f 1 2 \\ \t", "f 1 2 "},
        // A backslash inside a word stays part of it.
        {"g a\\b \\", "g a\\b "},
        {"f 1\\2 3 \\", "f 1\\2 3 "},
    };
    for (const row& r : rows) {
        EXPECT_TRUE(continues(r.line)) << r.line;
        EXPECT_EQ(before_backslash(r.line), r.before) << r.line;
    }
    EXPECT_FALSE(continues("g a\\b"));
    EXPECT_FALSE(continues("g a\\b c"));
}

TEST(ObjEntrySyntax, WhichEntriesNameAVertex)
{
    struct row {
        const char* entry;
        long long index;  // from 0, or -1 when the entry names no vertex
    };
    // Five vertices read before the face.
    const row rows[] = {
        {"1", 0},         {"5", 4},          {"7", 6},          {"+3", 2},          {"+3/1/2", 2},
        {"-1", 4},        {"-5", 0},         {"-6", -1},        {"-0", -1},         {"+0", -1},
        {"0", -1},        {"-2//4", 3},      {"2/7", 1},        {"00012", 11},      {"2147483647", 2147483646},
        {"2147483648", -1}, {"+-1", -1},     {"--1", -1},       {"-", -1},          {"+", -1},
        {"", -1},         {"/2", -1},        {"1a", -1},        {"1.0", -1},        {" 1", -1},
    };
    for (const row& r : rows) {
        long long index = -7;
        const bool names = entry_vertex(r.entry, 5, &index);
        EXPECT_EQ(names, r.index >= 0) << "'" << r.entry << "'";
        if (names) {
            EXPECT_EQ(index, r.index) << "'" << r.entry << "'";
        }
    }
}

TEST(ObjEntrySyntax, ACommentStartsAtAWordsHash)
{
    struct row {
        const char* line;
        const char* statement;
    };
    const row rows[] = {
        {"g part#2", "g part#2"},
        {"v 1 2 3#4", "v 1 2 3#4"},
        {"g a#b #c", "g a#b "},
        {"g part #2", "g part "},
        {"g part\t#2", "g part\t"},
        {"# all", ""},
        {"#", ""},
        {"f 1 2 3", "f 1 2 3"},
    };
    for (const row& r : rows)
        EXPECT_EQ(without_comment(r.line), r.statement) << r.line;
}

}  // namespace
