/*
 * Pins down three pieces that work on text: the rule that gives a file name its extension, the
 * reader of one face line, and the scan of a whole model text for groups and vertices. The
 * extension and face tests are mostly tables of literal inputs and expected results, run row by
 * row through the real function. The rows build their output objects afresh, so nothing carries
 * over from one row to the next, and failures print the input that caused them. The scan tests
 * feed one small text each and then look into the filled result.
 */
#include "app/add_ext.h"
#include "convert/face_line.h"
#include "convert/model_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With force 0 a name that already has an extension stays as it is; with force 1 everything from
// the first dot of its last path part gives way to ext, so "a.b.c" with "raw" becomes "a.raw".
struct add_ext_case {
    const char* before;
    const char* ext;
    int force;
    const char* after;
};

TEST(AddExt, ReplacesOrAddsTheExtensionFromTheFirstDotOfTheFilesOwnName)
{
    // Dots in folder names must not count: "out/v2.0/result" still gains ".raw" with force 0. A
    // lone trailing dot does count as an extension, so "cube." is kept unless forced. An empty ext
    // removes the old one together with its dot.
    const add_ext_case cases[] = {
        {"cube", "pol", 0, "cube.pol"},
        {"cube", "pol", 1, "cube.pol"},
        {"cube.x", "pol", 0, "cube.x"},
        {"cube.x", "pol", 1, "cube.pol"},
        {"a.b.c", "raw", 1, "a.raw"},
        {"cube.", "obj", 0, "cube."},
        {"cube.", "obj", 1, "cube.obj"},
        {"cube.x", "", 1, "cube"},
        {"cube", "", 0, "cube"},
        {"cube", "", 1, "cube"},
        {"", "obj", 0, ".obj"},
        {"", "obj", 1, ".obj"},
        {"old.dir/cube", "obj", 1, "old.dir/cube.obj"},
        {"../cube", "pol", 1, "../cube.pol"},
        {"./cube.obj", "pol", 1, "./cube.pol"},
        {"v1.2/cube", "obj", 1, "v1.2/cube.obj"},
        {"../work/a.b.c", "raw", 1, "../work/a.raw"},
        {"out/v2.0/result", "raw", 0, "out/v2.0/result.raw"},
        {"out/v2.0/result.txt", "raw", 0, "out/v2.0/result.txt"},
        {"dir/", "obj", 1, "dir/.obj"},
        {"/abs.d/.hidden", "obj", 1, "/abs.d/.obj"},
        {"Cube.OBJ", "obj", 1, "Cube.obj"},
    };
    for (const add_ext_case& c : cases) {
        std::string name = c.before;

        add_ext(&name, c.ext, c.force);
        EXPECT_EQ(name, c.after) << c.before << " + " << c.ext << " force " << c.force;
    }
}

TEST(AddExt, FolderSeparatorsOfTheSystem)
{
    // The only dot stands before the backslash. Where the backslash separates folders that dot
    // belongs to the folder and the name just grows; elsewhere it is the name's own first dot, and
    // "dir\cube" is cut away with it.
    std::string name = "old.dir\\cube";
    add_ext(&name, "obj", 1);
#if defined(_WIN32)
    EXPECT_EQ(name, "old.dir\\cube.obj");
    std::string drive = "c:cube";
    add_ext(&drive, "obj", 1);
    EXPECT_EQ(drive, "c:cube.obj");
#else
    // A backslash is an ordinary character of a file name here.
    EXPECT_EQ(name, "old.obj");
#endif
}

TEST(AddExt, KeepsNamesOfAnyLength)
{
    // Long enough that a fixed buffer of a usual path size would cut the name short.
    std::string name(5000, 'n');
    add_ext(&name, "obj", 1);
    EXPECT_EQ(name, std::string(5000, 'n') + ".obj");
}

struct face_case {
    const char* line;
    std::vector<int> numbers;  // vertex numbers as written (from 1)
};

TEST(FaceLine, GivesTheVertexNumbersBeforeEachSlash)
{
    // Digits gather until a slash ends the number, then the rest of the entry is skipped. A minus
    // sign is passed over, so "-2/" counts as 2 and not as a position relative to the end.
    const face_case cases[] = {
        {"f 1/1/1 2/2/2 3/3/3", {1, 2, 3}},
        {"f 1//1 2//2 3//3", {1, 2, 3}},
        {"f 1/1 2/2 3/3", {1, 2, 3}},  // no blank after the last slash
        {"f 1 2 3", {}},
        {"f 1 2/2 3/3", {12, 3}},      // an entry without a slash lends its digits
        {"f 1/1 2/2 3", {1, 2}},       // digits no slash ends are dropped
        {"f -1/-1 -2/-2 -3/-3", {1, 2, 3}},
        {"f 1/1\t2/2\t3/3", {1}},      // only a blank ends the skip after a slash
        {"f", {}},
        {"f ", {}},
        {"f12/ 3/", {2, 3}},           // the first two characters are never read
        {"fo 4/ 5/", {4, 5}},
        {"f 1/ 2/ 3/ 4/ 5/ 6/ 7/ 8/ 9/ 10/ 11/ 12/ 13/ 14/ 15/ 16/ 17/ 18/", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"f 0007/ 12345/", {7, 12345}},
    };
    for (const face_case& c : cases) {
        std::vector<int> corners;
        std::string bad;
        // The limit of 20000 has to stay above the largest number in the table, 12345, or the call
        // would refuse that row.
        ASSERT_TRUE(read_face_line(&corners, &bad, c.line, 20000)) << c.line;
        std::vector<int> numbers;
        // Corners are stored counted from 0, the table's numbers from 1.
        for (int k : corners)
            numbers.push_back(k + 1);
        EXPECT_EQ(numbers, c.numbers) << c.line;
    }
}

// A face that may have lost entries is flagged (never missed), and the
// common dialect forms are not (the entries need counting only then).
TEST(FaceLine, FlagsEveryFaceThatMayHaveLostEntries)
{
    struct flag_case {
        const char* line;
        bool flagged;
    };
    // The flag may be raised without need, as for "f x 1/ 2/ 3/", where all three numbers can
    // still be read. In "f 1/ 2/\t3/" the loss is real: the tab does not end the skip after "2/",
    // so the 3 is passed over.
    const flag_case cases[] = {
        {"f 1/1/1 2/2/2 3/3/3", false}, {"f 1//1 2//2 3//3", false}, {"f 1/ 2/ 3/", false},
        {"f -1/-1 -2/-2 -3/-3", false}, {"f 1/1 2/2 3/3", false},    {"f  1/  2/ 3/ ", false},
        {"f 1 2 3", true},              {"f 1 2/2 3/3", true},        {"f 1/1 2/2 3", true},
        {"f 1/1\t2/2\t3/3", true},      {"f 1/ 2/\t3/", true},         {"f x 1/ 2/ 3/", true},
        {"f 1/ 2/ 3/ # 4", true},       {"f 1/1\v2/2 3/3", true},     {"f 1.5/ 2/ 3/", true},
        // White space in the last bytes, past the eight-byte steps.
        {"f 1/1/1 2/2/2 3/3\t4/4", true},
    };
    for (const flag_case& c : cases) {
        std::vector<int> corners;
        std::string bad;
        bool may_lose = false;
        ASSERT_TRUE(read_face_line(&corners, &bad, c.line, 20, &may_lose)) << c.line;
        EXPECT_EQ(may_lose, c.flagged) << c.line;
        // Without the flag, callers may rely on the corner count, so it must equal the separate
        // count of entries. A flagged line can differ: "f 1 2/2 3/3" has three entries but gives
        // two corners.
        if (!may_lose) {
            EXPECT_EQ(face_entry_count(c.line), corners.size()) << c.line;
        }
    }
}

struct bad_face_case {
    const char* line;
    const char* digits;
};

TEST(FaceLine, RefusesNumbersThatNameNoVertex)
{
    // The limit is 8 here, so 9 is already refused. The digits come back as written, with leading
    // zeros and at full length even where no int could hold them; an entry without digits is
    // reported as "0".
    const bad_face_case cases[] = {
        {"f 1/ 0/ 2/", "0"},
        {"f 1/ / 2/", "0"},
        {"f 1/ 000/ 2/", "000"},
        {"f 1/ 9/ 2/", "9"},
        {"f 1/ 123456789012345678901234567890/ 2/", "123456789012345678901234567890"},
        {"f 1/ 2 3/ 99/", "23"},     // the number built from two entries
        {"f 9/ 0/", "9"},            // the first bad number is named
    };
    for (const bad_face_case& c : cases) {
        std::vector<int> corners;
        std::string bad;
        EXPECT_FALSE(read_face_line(&corners, &bad, c.line, 8)) << c.line;
        EXPECT_EQ(bad, c.digits) << c.line;
    }
}

// The group list holds indices into the scan's names; this turns them into strings of their own,
// in list order.
std::vector<std::string> listed_names(const model_scan& s)
{
    std::vector<std::string> names;
    for (int n : s.group_list)
        names.emplace_back(s.names[n]);
    return names;
}

TEST(ModelScan, ListsGroupsOfGBlankLinesInFirstSeenOrder)
{
    // A listed name is the word after "g" and one or more blanks, compared with case, so the
    // second "body" adds nothing while "Body" does. The closing lines without a name neither add
    // an entry nor clear the current name.
    std::string text =
        "g body\n"
        "g wheel extra words\n"
        "g    body\n"
        "g Body\n"
        "g\tskipped\n"
        "gx skipped\n"
        "G skipped\n"
        "g\n"
        "g \n";
    model_scan s;
    scan_model(&s, text.data(), text.size());
    EXPECT_EQ(listed_names(s), (std::vector<std::string>{"body", "wheel", "Body"}));
    EXPECT_EQ(s.names[s.last_listed_name], "Body");
    // Lines that the list passes over still set the current group name.
    EXPECT_EQ(s.names[s.last_current_name], "skipped");
}

TEST(ModelScan, CountsEveryVertexLineAndNothingElse)
{
    // Only "v" at the line's start with a blank right after it counts: "v 1 2 3", "v 4 5", "v "
    // and "v 7 8 9 10" make the four.
    std::string text =
        "v 1 2 3\n"
        "vt 0 0\n"
        "vn 0 0 1\n"
        "v\t1 2 3\n"
        "v\n"
        "V 1 2 3\n"
        " v 1 2 3\n"
        "f 1/ 2/ 3/\n"
        "v 4 5\n"
        "v \n"
        "v 7 8 9 10\n";
    model_scan s;
    scan_model(&s, text.data(), text.size());
    EXPECT_EQ(s.vertex_lines, 4);
    ASSERT_EQ(s.vertices.size(), 4u);
    // Coordinates a line leaves out keep the previous vertex line's values.
    EXPECT_EQ(s.vertices[1].x, 4.0f);
    EXPECT_EQ(s.vertices[1].y, 5.0f);
    EXPECT_EQ(s.vertices[1].z, 3.0f);
    // "v " gives no numbers at all, yet still adds a vertex, a repeat of the one before.
    EXPECT_EQ(s.vertices[2].x, 4.0f);
    EXPECT_EQ(s.vertices[3].z, 9.0f);
}

TEST(ModelScan, FirstVertexLineLeavesMissingCoordinatesAtZero)
{
    // Reading stops at "oops", so the 3 behind it reaches neither y nor z. The bare "v" has no
    // blank and adds no second vertex.
    std::string text = "v 1 oops 3\nv\n";
    model_scan s;
    scan_model(&s, text.data(), text.size());
    ASSERT_EQ(s.vertices.size(), 1u);
    EXPECT_EQ(s.vertices[0].x, 1.0f);
    EXPECT_EQ(s.vertices[0].y, 0.0f);
    EXPECT_EQ(s.vertices[0].z, 0.0f);
}

}  // namespace
