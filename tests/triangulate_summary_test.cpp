// zobrix-triangulate's summary, run as the command: triangles of no area
// counted, --strict, the counts added up over the chunks the text is cut
// into, and a triangle line that must not run on into the next.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the command in dir, so the tests give bare file names such as m.obj and then look for the
// output under dir. Each test builds a small model as text whose line numbers can be counted, runs
// the command on it, and compares the summary, standard error and output file with exact expected
// text. without_time comes first wherever standard output is compared, because the time taken
// differs from run to run.
command_result run_triangulate(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_TRIANGULATE_COMMAND, args);
}

// Each row is judged by the triangle lines in the output and by the one summary line that counts
// triangles of no area. The rows mark where the count stops: 2.0000002 is read as the next float
// above 2, so that corner is off the line and nothing is told, while a flat triangle that was
// already in the file is written again uncounted.
TEST(TriangulateSummary, TrianglesOfNoAreaAreCountedExactly)
{
    const std::string dir = make_temp_dir();
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const struct {
        const char* what;
        std::string model;
        std::vector<std::string> options;
        std::string faces;  // the triangles written
        std::string told;   // the summary's line on them, or ""
    } rows[] = {
        {"a corner repeated", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 2 3\n", {"--rule", "exact"}, "f 2 3 1\nf 1 2 2\n",
         "1 triangle written has no area, its corners being on one line (the first on line 4).\n"},
        {"three corners on a line across the axes", "v 0 0 0\nv 1 1 1\nv 2 2 2\nv 0 1 0\nf 1 2 3 4\n",
         {"--rule", "exact"}, "f 1 2 3\nf 1 3 4\n",
         "1 triangle written has no area, its corners being on one line (the first on line 5).\n"},
        {"a corner a float's step off that line", "v 0 0 0\nv 1 1 1\nv 2 2 2.0000002\nv 0 1 0\nf 1 2 3 4\n",
         {"--rule", "exact"}, "f 1 2 3\nf 1 3 4\n", ""},
        {"a fan along a line", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3 4\n", {}, "f 1 2 3\nf 1 3 4\n",
         "2 triangles written have no area, their corners being on one line (the first on line 5).\n"},
        {"a square", quad + "f 1 2 3 4\n", {}, "f 1 2 3\nf 1 3 4\n", ""},
        {"a triangle of the file, not cut", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", {}, "f 1 2 3\n", ""},
    };
    for (const auto& row : rows) {
        write_file(dir + "/m.obj", row.model);
        std::vector<std::string> args = row.options;
        args.push_back("m.obj");
        const command_result r = run_triangulate(dir, args);
        EXPECT_EQ(r.status, 0) << row.what;
        const std::string out = read_file(dir + "/m_tri.obj");
        // The vertex lines hold no "f ", so the first match starts the faces, and the comparison
        // covers their order and everything after them.
        EXPECT_EQ(out.substr(out.find("f ")), row.faces) << row.what;
        const std::string told = without_time(r.out);
        const std::string rest = told.substr(0, told.rfind("Wrote m_tri.obj in T s.\n"));
        // The cut-off word matches both "written has" and "written have", the singular and the
        // plural line, but not "written as fans".
        const std::size_t at = rest.find("written ha");
        std::string line;
        if (at != std::string::npos) {
            // Where no line end comes before the match, rfind gives npos, and adding 1 wraps it to
            // 0, the start of the text.
            const std::size_t start = rest.rfind('\n', at) + 1;  // 0 where none
            line = rest.substr(start, rest.find('\n', at) + 1 - start);
        }
        EXPECT_EQ(line, row.told)
            << row.what << "\n" << told;
    }
}

// Runs each model twice, without and with --strict. The option may change only the status and
// standard error. In the last row a single face is named under two headings, so the numbers in the
// message are not a count of separate faces.
TEST(TriangulateSummary, StrictFailsARunThatWroteAnythingDoubtful)
{
    const std::string dir = make_temp_dir();
    const struct {
        const char* what;
        std::string model;
        std::vector<std::string> options;
        std::string err;  // "" for status 0
    } rows[] = {
        {"a square", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", {}, ""},
        {"a face copied", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 9\n", {},
         "m.obj does not pass --strict: 1 face copied as it was.\n"},
        {"a face folded", "v 0 0 0\nv 1 1 1\nv 2 2 2\nv 0 1 0\nf 1 2 3 4\n", {},
         "m.obj does not pass --strict: 1 face folded.\n"},
        {"a triangle of no area", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 2 3\n", {"--rule", "exact"},
         "m.obj does not pass --strict: 1 triangle of no area.\n"},
        {"corners left over", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nf 1 2 3 4 5\n", {"--only-cut"},
         "m.obj does not pass --strict: 1 face left over, 1 face not simple in its plane.\n"},
    };
    for (const auto& row : rows) {
        write_file(dir + "/m.obj", row.model);
        std::vector<std::string> args = row.options;
        args.push_back("m.obj");
        const command_result plain = run_triangulate(dir, args);
        ASSERT_EQ(plain.status, 0) << row.what;
        const std::string written = read_file(dir + "/m_tri.obj");
        // Without this the file left by the plain run would satisfy the comparison below even if
        // the strict run wrote nothing.
        std::filesystem::remove(dir + "/m_tri.obj");
        args.insert(args.begin(), "--strict");
        const command_result strict = run_triangulate(dir, args);
        EXPECT_EQ(strict.status, row.err.empty() ? 0 : 1) << row.what;
        EXPECT_EQ(strict.err, row.err) << row.what;
        // The summary and the output as without the option.
        EXPECT_EQ(without_time(strict.out), without_time(plain.out)) << row.what;
        EXPECT_EQ(read_file(dir + "/m_tri.obj"), written) << row.what;
    }
}

TEST(TriangulateSummary, CountsAddUpOverTheChunks)
{
    // Two groups of faces far apart, so that they are rewritten as chunks
    // of their own: in each, 15 faces naming no vertex and 12 faces along a
    // line (left over, written as fans of no area).
    std::string model = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 0 1 0\nv 4 1 0\n";
    int line = 7;
    std::vector<int> bad, along;
    auto group = [&] {
        for (int i = 0; i < 15; ++i) {
            model += "f 1 2 6 99\n";
            bad.push_back(++line);
        }
        for (int i = 0; i < 12; ++i) {
            model += "f 1 2 3 4 5\n";
            along.push_back(++line);
        }
    };
    group();
    for (int i = 0; i < 2000; ++i, ++line)
        model += "vt 0.5 0.5\n";
    group();
    ASSERT_GT(model.size(), 3u * 4096);
    std::string told = "Read m.obj: 7 vertices, 54 faces.\n";
    // Only the first 20 of the 30 bad faces are listed: all 15 of the first group and 5 of the
    // second. The list therefore crosses the gap and must stay in file order.
    for (std::size_t i = 0; i < 20; ++i)
        told += "Line " + std::to_string(bad[i]) + ": face names vertex 99, but the file has 7; copied as it was.\n";
    // Of 30 bad faces 10 remain. The 24 faces of five corners give 3 triangles each, 72, and leave
    // 24 times 5, 120 corners.
    told += "10 more faces like these.\n"
            "Cut 24 faces of four or more corners into 72 triangles.\n"
            "24 faces no rule could cut validly, not being simple in their plane (the first on line " +
            std::to_string(along[0]) + ").\n";
    told += "24 faces could not be cut to the end: 120 corners left over were written as fans from the first of "
            "them (lines ";
    for (std::size_t i = 0; i < 20; ++i)
        told += (i ? ", " : "") + std::to_string(along[i]);
    told += " and 4 more).\n"
            "72 triangles written have no area, their corners being on one line (the first on line " +
            std::to_string(along[0]) + ").\n"
            "Wrote m_tri.obj in T s.\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    // The same text is expected for both settings, so neither the sums nor the order of the lines
    // may depend on the number of threads.
    for (const char* threads : {"1", "3"}) {
        setenv("ZOBRIX_THREADS", threads, 1);
        const command_result r = run_triangulate(dir, {"m.obj"});
        // Cleared at once, so that later tests in this process do not run with the setting.
        unsetenv("ZOBRIX_THREADS");
        EXPECT_EQ(r.status, 0) << threads;
        EXPECT_EQ(without_time(r.out), told) << threads;
    }
}

TEST(TriangulateSummary, ALaterTriangleEndingInABackslashDoesNotJoinTheNextLine)
{
    // "4/\\" names vertex 4; it ends the second triangle, whose line would
    // carry the next one into the face without the empty comment.
    const std::string dir = make_temp_dir();
    write_file(dir + "/bs.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4/\\ # q\nv 5 5 5\n");
    ASSERT_EQ(run_triangulate(dir, {"bs.obj"}).status, 0);
    // The face's own comment goes to the first triangle, and the second gets a bare "#" so that
    // the backslash is not the last character on its line.
    EXPECT_EQ(read_file(dir + "/bs_tri.obj"),
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 # q\nf 1 3 4/\\ #\nv 5 5 5\n");
    // Reading the output back shows that the lines stayed apart: had the face taken in the line
    // after it, "v 5 5 5" would be lost and 4 vertices told instead of 5.
    const command_result again = run_triangulate(dir, {"bs_tri.obj", "again.obj"});
    EXPECT_EQ(without_time(again.out), "Read bs_tri.obj: 5 vertices, 2 faces.\n"
                                       "No face of four or more corners to cut.\n"
                                       "Wrote again.obj in T s.\n");
}

}  // namespace
