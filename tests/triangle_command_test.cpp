// End-to-end runs of the whole command: model file to triangle file.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const cube_obj =
    "# a unit cube\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g bottom\n"
    "f 1/1/1 4/4/1 3/3/1 2/2/1\n"
    "g top\n"
    "f 5/1/2 6/2/2 7/3/2 8/4/2\n"
    "g sides\n"
    "f 1//3 2//3 6//3 5//3\n"
    "f 2//4 3//4 7//4 6//4\n"
    "f 3//5 4//5 8//5 7//5\n"
    "f 4//6 1//6 5//6 8//6\n";

const char* const p000 = "0.000000 0.000000 0.000000 ";
const char* const p100 = "1.000000 0.000000 0.000000 ";
const char* const p110 = "1.000000 1.000000 0.000000 ";
const char* const p010 = "0.000000 1.000000 0.000000 ";
const char* const p001 = "0.000000 0.000000 1.000000 ";
const char* const p101 = "1.000000 0.000000 1.000000 ";
const char* const p111 = "1.000000 1.000000 1.000000 ";
const char* const p011 = "0.000000 1.000000 1.000000 ";

std::string quad(const char* a, const char* b, const char* c, const char* d)
{
    return std::string("4 ") + a + b + c + d + "\n";
}

// A convex quadrilateral is cut into (a b c) and (a c d).
std::string fan(const char* a, const char* b, const char* c, const char* d)
{
    return std::string(a) + b + c + "\n" + a + c + d + "\n";
}

std::string cube_pol()
{
    return "bottom\n" + quad(p000, p010, p110, p100) + "top\n" + quad(p001, p101, p111, p011) +
           "sides\n" + quad(p000, p100, p101, p001) + quad(p100, p110, p111, p101) +
           quad(p110, p010, p011, p111) + quad(p010, p000, p001, p011);
}

std::string cube_raw()
{
    return "bottom\n" + fan(p000, p010, p110, p100) + "top\n" + fan(p001, p101, p111, p011) +
           "sides\n" + fan(p000, p100, p101, p001) + fan(p100, p110, p111, p101) +
           fan(p110, p010, p011, p111) + fan(p010, p000, p001, p011);
}

std::string cube_console(const std::string& arg, const std::string& pol = "cube.pol")
{
    return std::string(title_text) + "\nReading " + arg + " for vertex count...\n" +
           " 0 bottom\n 1 top\n 2 sides\n" + "Allocating memory for 8 vertices.\n" +
           "Writing data to " + pol + ".  Please wait...\n" +
           "Working on bottom\nWorking on top\nWorking on sides\n" +
           "Converting polygons to triangles...\n";
}

struct naming_case {
    std::vector<std::string> args;
    const char* model;  // the three files, as named from the folder the command runs in
    const char* pol;
    const char* raw;
};

// The three files' names from the arguments, end to end: the first names
// the model and the polygon file, everything from the first dot of its own
// name replaced; the second (further ones are ignored) the triangle file,
// ".raw" added when its own name has no dot. A dot in a folder name is not
// an extension, and the files stay in the folders given.
TEST(Command, NamesItsThreeFilesFromTheArguments)
{
    const naming_case cases[] = {
        {{"cube"}, "cube.obj", "cube.pol", "cube.raw"},
        {{"cube.obj"}, "cube.obj", "cube.pol", "cube.raw"},
        {{"cube.txt"}, "cube.obj", "cube.pol", "cube.raw"},
        {{"cube."}, "cube.obj", "cube.pol", "cube.raw"},
        {{"a.b.c"}, "a.obj", "a.pol", "a.raw"},
        {{"cube", "out"}, "cube.obj", "cube.pol", "out.raw"},
        {{"cube", "out.txt"}, "cube.obj", "cube.pol", "out.txt"},
        {{"cube", "out.", "ignored"}, "cube.obj", "cube.pol", "out."},
        {{"cube", "out", "third", "fourth"}, "cube.obj", "cube.pol", "out.raw"},
        {{"./cube.obj"}, "./cube.obj", "./cube.pol", "./cube.raw"},
        {{"v1.2/cube"}, "v1.2/cube.obj", "v1.2/cube.pol", "v1.2/cube.raw"},
        {{"../work/a.b.c"}, "../work/a.obj", "../work/a.pol", "../work/a.raw"},
        {{"old.dir/cube"}, "old.dir/cube.obj", "old.dir/cube.pol", "old.dir/cube.raw"},
        {{"m", "out/v2.0/result"}, "m.obj", "m.pol", "out/v2.0/result.raw"},
        {{"v1.2/m", "v2.0/r.txt"}, "v1.2/m.obj", "v1.2/m.pol", "v2.0/r.txt"},
    };
    for (const naming_case& c : cases) {
        const std::string dir = make_temp_dir();
        const std::string run = dir + "/run/";
        for (const char* f : {c.model, c.raw})
            std::filesystem::create_directories(std::filesystem::path(run + f).parent_path());
        write_file(run + c.model, cube_obj);
        command_result r = run_command(run, c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out, cube_console(c.args[0], c.pol)) << c.args[0];
        EXPECT_EQ(read_file(run + c.pol), cube_pol()) << c.args[0];
        EXPECT_EQ(read_file(run + c.raw), cube_raw()) << c.args[0];
    }
}

TEST(Command, CubeRunsTheWholeRoad)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/cube.obj", cube_obj);
    command_result r = run_command(dir, {"cube"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cube_console("cube"));
    EXPECT_EQ(read_file(dir + "/cube.pol"), cube_pol());
    EXPECT_EQ(read_file(dir + "/cube.raw"), cube_raw());
}

std::string parabola_vertices(int corners)
{
    // Points on a parabola: any run of them in order is a convex polygon.
    std::string s;
    for (int i = 0; i < corners; ++i)
        s += "v " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    return s;
}

// A face line of vertices 1 to corners.
std::string face_of(int corners)
{
    std::string s = "f";
    for (int i = 1; i <= corners; ++i) {
        s += ' ';
        s += std::to_string(i);
        s += '/';
    }
    return s + "\n";
}

TEST(Command, BigFacesAndDigitNamesKeepTheirPlace)
{
    std::string model = parabola_vertices(20) + "g 3dcar\nf 1/ 2/ 3/\ng big\n" + face_of(18) +
                        "g 12\n" + face_of(17) + "g after\nf 3/ 2/ 1/\n";
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Converting polygons to triangles...\nPolygon 1 too large (18), skipping.\n"),
              std::string::npos);
    std::string raw = read_file(dir + "/m.raw");
    // The 17-corner face on a parabola is convex: 15 triangles, a fan from its first corner.
    std::string expected = "3dcar\n0.000000 0.000000 0.000000 1.000000 1.000000 0.000000 2.000000 4.000000 0.000000 \nbig\n12\n";
    EXPECT_EQ(raw.substr(0, expected.size()), expected);
    std::size_t lines = 0;
    for (char ch : raw)
        lines += ch == '\n';
    EXPECT_EQ(lines, 4u + 15u + 2u);
    EXPECT_NE(raw.find("after\n2.000000 4.000000 0.000000 1.000000 1.000000 0.000000 0.000000 0.000000 0.000000 \n"),
              std::string::npos);
}

// Corners whose text is longer than the block both files copy a corner in
// (huge coordinates print every integer digit), beside short ones: each
// corner's text is written whole, in both files, on every thread count.
TEST(Command, LongCornerTextsAreWrittenWhole)
{
    const std::string big = "99999998430674944.000000";  // 1e17 as a float, with %f
    const std::string model = "v 1e17 -1e17 0\nv 0 0 0\nv -1e17 -1e17 0\nv 0 1e17 1e17\ng a\nf 1/ 2/ 3/ 4/\n";
    const std::string c1 = big + " -" + big + " 0.000000 ";
    const std::string c2 = "0.000000 0.000000 0.000000 ";
    const std::string c3 = "-" + big + " -" + big + " 0.000000 ";
    const std::string c4 = "0.000000 " + big + " " + big + " ";
    for (const char* threads : {"1", "2"}) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", model);
        setenv("ZOBRIX_THREADS", threads, 1);
        command_result r = run_command(dir, {"m"});
        unsetenv("ZOBRIX_THREADS");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(dir + "/m.pol"), "a\n4 " + c1 + c2 + c3 + c4 + "\n") << threads;
        const std::string raw = read_file(dir + "/m.raw");
        EXPECT_EQ(raw.substr(0, 2), "a\n") << threads;
        // Every triangle line is three of the corners' texts, whole.
        std::size_t at = 2, lines = 0;
        while (at < raw.size()) {
            std::size_t end = raw.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            std::string line = raw.substr(at, end - at);
            for (int k = 0; k < 3; ++k) {
                bool found = false;
                for (const std::string* c : {&c1, &c2, &c3, &c4}) {
                    if (line.compare(0, c->size(), *c) == 0) {
                        line.erase(0, c->size());
                        found = true;
                        break;
                    }
                }
                ASSERT_TRUE(found) << threads << ": " << raw.substr(at, end - at);
            }
            EXPECT_TRUE(line.empty()) << threads;
            ++lines;
            at = end + 1;
        }
        EXPECT_GT(lines, 0u) << threads;
    }
}

TEST(Command, ExampleModelConvertsAsRecorded)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/house.obj", read_file(ZOBRIX_SOURCE_DIR "/examples/house.obj"));
    command_result r = run_command(dir, {"house"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/house.pol"), read_file(ZOBRIX_SOURCE_DIR "/tests/fixtures/house.pol"));
    EXPECT_EQ(read_file(dir + "/house.raw"), read_file(ZOBRIX_SOURCE_DIR "/tests/fixtures/house.raw"));
    EXPECT_EQ(r.out, read_file(ZOBRIX_SOURCE_DIR "/tests/fixtures/house.out"));
}

}  // namespace
