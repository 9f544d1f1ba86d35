// End-to-end runs of zobrix-import: standard OBJ models imported and then
// converted by zobrix, compared with what zobrix makes of the same model
// written in the dialect by the test itself.

#include "command_helpers.h"
#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using geomtest::Rng;
using geomtest::test_rounds;
using geomtest::test_seed;

// Runs the importer inside dir, so the tests name files relative to it: {"m.obj"} reads dir +
// "/m.obj" and the result is looked for in dir too.
command_result run_import(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_IMPORT_COMMAND, args);
}

// Spellings with signs, exponents and a missing digit on either side of the dot. A spelling goes
// unchanged into both files of a pair, so the test never has to know the value it stands for.
const char* const number_forms[] = {"0", "1", "-2", "0.5", "-0.125", "3.25", "1e2", "-1.5E-1",
                                    ".5", "-.75", "+4", "2.", "12.0625", "7e0", "0.001"};

// One call in four makes a plain decimal, the rest pick a listed spelling. The fraction is
// appended as digits, so a drawn 7 gives ".7" and not ".007".
std::string random_number(Rng* rng)
{
    if (rng->range(0, 3) == 0)
        return std::to_string(rng->range(-50, 50)) + "." + std::to_string(rng->range(0, 999));
    return number_forms[rng->range(0, static_cast<int>(std::size(number_forms)) - 1)];
}

// The standard file and the dialect twin of one random model: every face
// form, negative numbers, g, o or neither, comments, continued lines, other
// statements, and one line ending for the whole file.
struct model_pair {
    std::string standard;
    // Plain "\n" line ends, all vertices before the first face, and positive vertex numbers with a
    // slash behind each.
    std::string twin;
};

// Both texts grow side by side in one loop, so each random choice that matters to the result is
// written once in the standard's form and once in the twin's. model_group must be the name the
// importer gives to faces that come before any name, which is the model file's own name without
// .obj.
model_pair random_model(Rng* rng, const std::string& model_group)
{
    const char* const endings[] = {"\n", "\r\n", "\r"};
    const std::string eol = endings[rng->range(0, 2)];
    // Chosen once for the file because the two kinds of line interact: o names become groups as
    // long as no g line names one.
    const int naming = rng->range(0, 2);  // 0: g lines, 1: o lines only, 2: neither
    // "body" and "Body" must stay two groups. The caller's "m" is not in this list, so comparing
    // group with model_group below tells whether a name line is in force.
    const char* const pool[] = {"body", "wheel", "Body", "roof_2", "3dpart", "x"};
    std::string s = "# made by the test" + eol + "mtllib parts.mtl" + eol;
    std::string twin_vertices;
    std::string twin_faces;
    std::string group = model_group;   // where the next face lands
    // Empty at first, which no group name equals, so the first face writes a "g" line into the
    // twin even when the standard file has named nothing yet.
    std::string twin_group;            // the group of the twin's last "g" line
    int vertices = 0;
    const int target_faces = rng->range(1, 25);
    int faces = 0;
    // Counts faces and not lines, so the loop ends with at least one face however many other lines
    // were drawn.
    while (faces < target_faces) {
        // Until three vertices exist the draw is forced to a vertex line, so a face has something
        // to refer to. After that about three lines in ten are vertices and half are faces.
        int what = vertices < 3 ? 0 : rng->range(0, 9);
        if (what <= 2) {
            std::string xyz = random_number(rng) + " " + random_number(rng) + " " + random_number(rng);
            std::string line = "v " + xyz;
            if (rng->range(0, 4) == 0)
                line = "v\t" + xyz;
            // The twin gets the three coordinates alone, so a fourth number, a colour of three
            // more numbers, a tab or a trailing comment that leaked into the import would show up
            // as a difference in the converted files.
            if (rng->range(0, 5) == 0)
                line += " 1.0";  // w
            else if (rng->range(0, 5) == 0)
                line += " 0.5 0.25 1";  // a colour
            if (rng->range(0, 6) == 0)
                line += " # a corner";
            s += line + eol;
            twin_vertices += "v " + xyz + "\n";
            ++vertices;
        } else if (what == 3) {
            // Nothing is added to the twin for these, so the importer has to drop them without
            // disturbing the vertex count or the current group.
            const char* const other[] = {"vt 0.5 0.5", "vn 0 0 1", "s 1", "usemtl red", "# note", "s off",
                                         "l 1 2", "vp 0.2"};
            s += std::string(other[rng->range(0, 7)]) + eol;
        } else if (what == 4) {
            if (naming == 0) {
                int k = rng->range(0, 6);
                // 0 to 5 index the pool, and 6 stands for a bare "g" with no name.
                if (k == 6) {
                    s += "g" + eol;  // back to the model's group
                    group = model_group;
                } else {
                    // A g line may carry several names. The twin follows the first, so " other"
                    // must have no effect on the result.
                    s += "g " + std::string(pool[k]) + (rng->range(0, 3) == 0 ? " other" : "") + eol;
                    group = pool[k];
                }
                // An o line is left out where a g line has named a group;
                // without one the o names would be the groups.
                if (group != model_group && rng->range(0, 3) == 0)
                    s += "o ignored" + eol;
            } else if (naming == 1) {
                int k = rng->range(0, 5);
                s += "o " + std::string(pool[k]) + eol;
                group = pool[k];
            }
        } else {
            // About one face in thirteen gets 18 to 20 corners, past the 17 that zobrix takes.
            // Both files carry the face, so zobrix has to skip it alike in both.
            int n = rng->range(0, 12) == 0 ? rng->range(18, 20) : rng->range(3, 8);
            // Drawn once per face, so the entries of one face all have the same shape, such as
            // 1//2 4//2 3//2.
            int form = rng->range(0, 3);
            std::string line = "f";
            std::string twin = "f";
            for (int i = 0; i < n; ++i) {
                // Counted from 0 over the vertices written so far. The same vertex may come up
                // twice in a face, which is needed when a face has more corners than there are
                // vertices.
                int v = rng->range(0, vertices - 1);
                bool relative = rng->range(0, 3) == 0;
                // Negative numbers count back from the last vertex so far: with 5 vertices, v = 4
                // becomes -1 and v = 0 becomes -5. As v is below vertices, the result is never 0.
                // The positive form of the same two is 5 and 1.
                std::string number = relative ? std::to_string(v - vertices) : std::to_string(v + 1);
                const char* const tails[] = {"", "/3", "//2", "/3/2"};
                // The continuation uses the file's own line ending, so a backslash before "\r\n"
                // or a lone "\r" is tried as well. The first entry stays on the line of the "f".
                line += (i > 0 && rng->range(0, 9) == 0) ? " \\" + eol + " " : " ";
                line += number + tails[form];
                twin += ' ';
                twin += std::to_string(v + 1);
                // The slash is needed even with nothing after it, because zobrix counts a vertex
                // number only when a slash follows.
                twin += '/';
            }
            s += line + eol;
            // A name reaches the twin only when a face needs it. "g body", "g wheel", then a face
            // gives the twin one line, "g wheel", and leaving a group and coming back with no face
            // between gives none.
            if (group != twin_group) {
                twin_faces += "g " + group + "\n";
                twin_group = group;
            }
            twin_faces += twin + "\n";
            ++faces;
        }
    }
    // Putting all vertices first is sound because the twin's numbers are absolute. The standard
    // text must keep its order, since its negative numbers depend on how many vertices came before
    // the face.
    return model_pair{s, twin_vertices + twin_faces};
}

TEST(ImportCommand, ImportedModelsConvertAsTheirDialectTwins)
{
    Rng rng(test_seed(17));
    const long rounds = test_rounds(120);
    const std::string dir = make_temp_dir();
    for (long round = 0; round < rounds; ++round) {
        // The group name has to agree with the file name m.obj below, or faces ahead of any name
        // line would land in differently named groups.
        model_pair pair = random_model(&rng, "m");
        write_file(dir + "/m.obj", pair.standard);
        write_file(dir + "/twin.obj", pair.twin);
        // The folder is shared by all rounds, so from the second round on this replaces an m_z.obj
        // that the importer wrote itself, which it allows.
        command_result imported = run_import(dir, {"m.obj"});
        ASSERT_EQ(imported.status, 0) << imported.out << "\n" << pair.standard;
        ASSERT_TRUE(file_exists(dir + "/m_z.obj"));
        ASSERT_EQ(run_command(dir, {"m_z"}).status, 0);
        ASSERT_EQ(run_command(dir, {"twin"}).status, 0);
        // The failure text holds the whole standard model, and the assertion stops at the first
        // bad round, so the case can be rebuilt from the log.
        ASSERT_EQ(read_file(dir + "/m_z.pol"), read_file(dir + "/twin.pol")) << "round " << round << "\n"
                                                                             << pair.standard;
        ASSERT_EQ(read_file(dir + "/m_z.raw"), read_file(dir + "/twin.raw")) << "round " << round;
        // Two empty outputs would also compare equal, so this makes sure that the conversion
        // produced something.
        ASSERT_FALSE(read_file(dir + "/twin.raw").empty());
    }
}

TEST(ImportCommand, SummaryNamesWhatWasLeftOutAndTheCommandToRunNext)
{
    const std::string dir = make_temp_dir();
    // The model is built so that each count can be traced. "f 1 2" is too short, leaving 2 of 3
    // faces. Vertex 5 is in no face, leaving 4 of 5 vertices. The last face has 18 corners, one
    // more than zobrix takes, and is still written and counted. There is no g line, so "o Cube"
    // names the group.
    write_file(dir + "/cube.obj",
               "# one square and a bit\n"
               "mtllib cube.mtl\n"
               "o Cube\n"
               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\n"
               "vt 0 0\nvt 1 0\nvn 0 0 1\n"
               "usemtl red\ns off\n"
               "f 1/1/1 2/2/1 3/1/1 4/2/1\n"
               "f 1 2\n"
               "l 1 2\n"
               "f 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2\n");
    command_result r = run_import(dir, {"cube.obj"});
    EXPECT_EQ(r.out,
              "Read cube.obj: 5 vertices, 3 faces.\n"
              "Wrote cube_z.obj: 4 vertices, 2 faces, 1 group.\n"
              "Left out: 1 face of fewer than three corners, 1 vertex no face uses, "
              "2 texture coordinates (vt), 1 normal (vn), 1 line element (l), "
              "1 material library (mtllib), 1 material use (usemtl), "
              "1 smoothing group line (s), 1 comment.\n"
              "Kept 1 face of more than 17 corners, which zobrix reports and skips.\n"
              "Next:\n"
              "  zobrix cube_z\n");
    // Leaving things out is not a failure: the status stays 0 as long as a model was written.
    EXPECT_EQ(r.status, 0);
    // Texture and normal numbers are gone but one slash stays behind each vertex number, and the
    // long face keeps all of its 18 entries.
    EXPECT_EQ(read_file(dir + "/cube_z.obj"),
              "# zobrix-import of cube.obj\n"
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
              "g Cube\n"
              "f 1/ 2/ 3/ 4/\n"
              "f 1/ 2/ 3/ 4/ 1/ 2/ 3/ 4/ 1/ 2/ 3/ 4/ 1/ 2/ 3/ 4/ 1/ 2/\n");
}

// Lines that name no vertex, or vertices that cannot be read: each is told
// with its line number, and the faces they touch are left out.
TEST(ImportCommand, BadLinesAreToldWithTheirLineAndLeftOut)
{
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct row {
        const char* what;
        std::string lines;   // after the three good vertices
        std::string told;    // the problem lines of the console
        std::string left;    // the summary's left-out line
    };
    // Two wordings meet at the edge of a 32-bit signed integer: 2147483647 is read as a number and
    // found to be beyond the last vertex, while 2147483648 is not taken as a vertex number at all.
    // In the last two rows the unreadable vertex still keeps its place, so both 4 and -1 lead to
    // it.
    const row rows[] = {
        {"a word for a vertex number", "f 1 x 3\n", "Line 4: face entry 'x' names no vertex; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"vertex 0", "f 1 0/1 3\n", "Line 4: face entry '0/1' names no vertex; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"counting back past the first vertex", "f 1 2 -4\n",
         "Line 4: face entry '-4' names no vertex; face left out.\n", "Left out: 1 face naming no vertex.\n"},
        {"a sign alone", "f 1 2 -\n", "Line 4: face entry '-' names no vertex; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"beyond the last vertex", "f 1 2 9\n",
         "Line 4: face names vertex 9, but the file has 3; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"the largest number a face may name", "f 1 2 2147483647\n",
         "Line 4: face names vertex 2147483647, but the file has 3; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"one past it", "f 1 2 2147483648\n",
         "Line 4: face entry '2147483648' names no vertex; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"a number too long for any file", "f 1 2 99999999999999999999\n",
         "Line 4: face entry '99999999999999999999' names no vertex; face left out.\n",
         "Left out: 1 face naming no vertex.\n"},
        {"a vertex of two numbers", "v 1 1\nf 1 2 4\n",
         "Line 4: vertex 4 has fewer than three coordinates; faces that use it are left out.\n"
         "Line 5: face uses vertex 4, which could not be read; face left out.\n",
         "Left out: 1 face on an unreadable vertex, 1 unreadable vertex.\n"},
        {"a vertex with a word", "v 1 1,5 1\nf 1 2 -1\n",
         "Line 4: vertex 4 has the coordinate '1,5', which is not a number; faces that use it are left "
         "out.\n"
         "Line 5: face uses vertex 4, which could not be read; face left out.\n",
         "Left out: 1 face on an unreadable vertex, 1 unreadable vertex.\n"},
    };
    for (const row& r : rows) {
        const std::string dir = make_temp_dir();
        // The good face at the end gives every row something to write, and lets one expected file
        // serve them all.
        write_file(dir + "/bad.obj", head + r.lines + "f 1 2 3\n");
        command_result c = run_import(dir, {"bad.obj"});
        // Rows starting with a "v" line add a fourth vertex. The Read line counts it although it
        // cannot be read, while the Wrote line stays at 3.
        const std::string vertices = r.lines[0] == 'v' ? "4" : "3";
        // The whole console text is compared, which also fixes the order: what was read, the
        // problems, what was written, what was left out, the next command.
        EXPECT_EQ(c.out, "Read bad.obj: " + vertices + " vertices, 2 faces.\n" + r.told +
                             "Wrote bad_z.obj: 3 vertices, 1 face, 1 group.\n" + r.left +
                             "Next:\n  zobrix bad_z\n")
            << r.what;
        EXPECT_EQ(c.status, 0) << r.what;
        EXPECT_EQ(read_file(dir + "/bad_z.obj"),
                  "# zobrix-import of bad.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng bad\nf 1/ 2/ 3/\n")
            << r.what;
    }
}

TEST(ImportCommand, ManyProblemsAreCountedAfterTheFirstTwenty)
{
    const std::string dir = make_temp_dir();
    std::string model = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 25; ++i)
        model += "f 1 2 0\n";
    model += "f 1 2 3\n";
    write_file(dir + "/bad.obj", model);
    command_result c = run_import(dir, {"bad.obj"});
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find("Line 23: face entry '0' names no vertex; face left out.\n"
                         "5 more lines with problems like these.\n"),
              std::string::npos)
        << c.out;
    EXPECT_EQ(c.out.find("Line 24:"), std::string::npos);
}

// Names in the file become single words that come back as name lines.
TEST(ImportCommand, GroupNamesBecomeWordsOfTheDialect)
{
    const std::string dir = make_temp_dir();
    // The literal with control characters is cut into pieces because a hex escape takes in all hex
    // digits that follow: written together, \x01 and b would become the one character \x1b.
    write_file(dir + "/names.obj",
               "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
               "f 1 2 3\n"                  // before any name: the model's group
               "g left wing\n"              // the first name of several
               "f 1 2 3\n"
               "g 12\n"                     // digits stay a name
               "f 1 2 3\n"
               "g a\x01" "b\x1a" "c\n"      // control characters
               "f 1 2 3\n"
               "g\n"                        // back to the model's group
               "f 3 2 1\n");
    ASSERT_EQ(run_import(dir, {"names.obj"}).status, 0);
    // Each control character turns into one underscore. The bare "g" at the end produces a second
    // "g names" line instead of moving the face up to the first.
    EXPECT_EQ(read_file(dir + "/names_z.obj"),
              "# zobrix-import of names.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
              "g names\nf 1/ 2/ 3/\ng left\nf 1/ 2/ 3/\ng 12\nf 1/ 2/ 3/\ng a_b_c\nf 1/ 2/ 3/\n"
              "g names\nf 3/ 2/ 1/\n");
    ASSERT_EQ(run_command(dir, {"names_z"}).status, 0);
    // zobrix gathers faces by group name, so the two separate "g names" runs come out under one
    // heading with two triangles, the second in the corner order 3 2 1 as it was written.
    EXPECT_EQ(read_file(dir + "/names_z.raw"),
              "names\n"
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n"
              "0.000000 1.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 0.000000 \n"
              "left\n"
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n"
              "12\n"
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n"
              "a_b_c\n"
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n");
}

// Small models brought over whole: the file written and the console text.
TEST(ImportCommand, SmallModelsComeOverWhole)
{
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string written = "# zobrix-import of m.obj\n" + head;
    struct row {
        const char* what;
        std::string model;
        const char* read;     // the faces the Read line counts
        std::string file;     // after the header and the vertices
        std::string console;  // between the Read and the Next lines
    };
    // A continuation has to separate as a blank does: "f 1 2", backslash, line end, "3" means
    // corners 1, 2 and 3, where plain joining would give 1 and 23. In the last row "g m" names the
    // group the earlier face is already in, so one group line serves both faces.
    const row rows[] = {
        {"a line continued with no blank before the backslash", head + "f 1 2\\\n3\n", "1 face", "g m\nf 1/ 2/ 3/\n",
         "Wrote m_z.obj: 3 vertices, 1 face, 1 group.\n"},
        {"a line continued twice, blanks around", head + "f 1 \\ \n 2\\\n3\n", "1 face", "g m\nf 1/ 2/ 3/\n",
         "Wrote m_z.obj: 3 vertices, 1 face, 1 group.\n"},
        {"faces before any group, then a group named as the model", head + "f 1 2 3\ng m\nf 3 2 1\n", "2 faces",
         "g m\nf 1/ 2/ 3/\nf 3/ 2/ 1/\n", "Wrote m_z.obj: 3 vertices, 2 faces, 1 group.\n"},
    };
    for (const row& r : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", r.model);
        command_result c = run_import(dir, {"m.obj"});
        // Nothing was dropped in these models, so the exact comparison also shows that no "Left
        // out" line is printed.
        EXPECT_EQ(c.out, "Read m.obj: 3 vertices, " + std::string(r.read) + ".\n" + r.console +
                             "Next:\n  zobrix m_z\n")
            << r.what;
        EXPECT_EQ(c.status, 0) << r.what;
        EXPECT_EQ(read_file(dir + "/m_z.obj"), written + r.file) << r.what;
    }
}

// More vertices than one model of the dialect holds: parts, each a whole
// model, whose triangles put end to end are the model's.
TEST(ImportCommand, BigModelIsWrittenInPartsThatTogetherHoldEveryTriangle)
{
    const std::string dir = make_temp_dir();
    // A strip of quads over 2 x 17,000 vertices, read in file order, and a
    // few faces that reach back to the first vertices from far along.
    const int columns = 17000;
    std::string model = "g strip\n";
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < columns; ++c)
            model.append("v ").append(std::to_string(c)).append(" ").append(std::to_string(row)).append(" 0\n");
    std::vector<std::vector<int>> faces;
    // Each quad after the first brings in 2 new vertices, so 16,382 quads use 32,766 and the next
    // would need 32,768. The cut therefore falls there, and the remaining 617 quads go into the
    // second part.
    for (int c = 0; c + 1 < columns; ++c)
        faces.push_back({c, c + 1, columns + c + 1, columns + c});
    // These two come last and so belong to the second part, yet they use vertices 0, 1 and 17000
    // that the first part has already written. The second part must carry its own copies under new
    // numbers.
    faces.push_back({0, 1, 2 * columns - 1});
    faces.push_back({columns - 1, 2 * columns - 1, columns});
    for (const std::vector<int>& f : faces) {
        model += "f";
        for (int v : f)
            model.append(" ").append(std::to_string(v + 1));
        model += "\n";
    }
    write_file(dir + "/strip.obj", model);
    command_result r = run_import(dir, {"strip.obj"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("written in 2 parts"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Next, and the parts' triangle files put end to end hold the model's "
                         "triangles:\n  zobrix strip_z_1\n  zobrix strip_z_2\n"
                         "  cat strip_z_1.raw strip_z_2.raw > strip_z.raw\n"),
              std::string::npos)
        << r.out;

    // Every face's triangles, as the triangle stage cuts the face alone.
    std::string pol = "strip\n";
    for (const std::vector<int>& f : faces) {
        // A face here is one line: its corner count, then x, y and z for each corner. Dividing the
        // index by columns gives the row as y, and the remainder is the column as x.
        pol += std::to_string(f.size()) + " ";
        for (int v : f) {
            // The longest text is "16999.000000 1.000000 0.000000 ", 31 characters and the closing
            // NUL, so 64 bytes are enough.
            char corner[64];
            std::snprintf(corner, sizeof corner, "%f %f %f ", static_cast<double>(v % columns),
                          static_cast<double>(v / columns), 0.0);
            pol += corner;
        }
        pol += "\n";
    }
    std::string expected = run_triangle_stage(pol).raw;
    // Drops the group's name line, since the parts below are joined without theirs.
    expected.erase(0, expected.find('\n') + 1);

    std::string together;
    for (const char* part : {"strip_z_1", "strip_z_2"}) {
        std::string text = read_file(dir + "/" + part + ".obj");
        std::size_t vertex_lines = 0;
        // Searching for the line end before the "v" keeps other text from being counted, but a
        // vertex on the very first line of a file would be missed.
        for (std::size_t at = text.find("\nv "); at != std::string::npos; at = text.find("\nv ", at + 1))
            ++vertex_lines;
        EXPECT_LE(vertex_lines, 32767u) << part;
        command_result c = run_command(dir, {part});
        ASSERT_EQ(c.status, 0) << c.out;
        std::string raw = read_file(dir + "/" + part + ".raw");
        // Each part has the one group: its name line, then its triangles.
        ASSERT_EQ(raw.substr(0, 6), "strip\n") << part;
        together += raw.substr(6);
    }
    // The comparison is on the joined text, so the parts must keep the triangles in the model's
    // order and may neither lose nor repeat one at the cut.
    EXPECT_EQ(together, expected);
}

// The files' names: never the model, never another model's, never a file
// the importer did not make; a given name reads back as itself.
TEST(ImportCommand, OutputNames)
{
    const std::string model = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string written;   // the file written, or "" for none
        std::string message;   // the console's first line
        int status;
    };
    // In the first row the dot inside cow.v2 becomes "+", because zobrix reads a name up to its
    // first dot and would otherwise look for another model. A name the user gives is not changed
    // in that way but refused, as with a.b.
    const row rows[] = {
        {"the default", {"cow.v2.obj"}, "cow+v2_z.obj", "Read cow.v2.obj: 3 vertices, 1 face.\n", 0},
        {"a name given without extension", {"cow.v2.obj", "mine"}, "mine.obj",
         "Read cow.v2.obj: 3 vertices, 1 face.\n", 0},
        {"a name given with it", {"cow.v2.obj", "sub/mine.obj"}, "sub/mine.obj",
         "Read cow.v2.obj: 3 vertices, 1 face.\n", 0},
        {"a name zobrix would read as another", {"cow.v2.obj", "a.b"}, "",
         "The output name a.b would not read back as itself: zobrix reads a model's name up to the "
         "first dot of its own name.\n",
         1},
        {"the model named without .obj", {"cow"}, "cow_z.obj", "Read cow.obj: 3 vertices, 1 face.\n", 0},
        {"a missing model", {"none.obj"}, "", "Cannot open model file none.obj: No such file or directory\n", 1},
        // The reason is the name's as given, not that of sub.obj tried after it.
        {"a folder as the model", {"sub"}, "", "Cannot open model file sub: Is a directory\n", 1},
        // Only the name with .obj exists: its reason, and its name.
        {"a folder named with .obj, given without", {"box"}, "", "Cannot open model file box.obj: Is a directory\n",
         1},
        {"a folder named with .obj", {"box.obj"}, "", "Cannot open model file box.obj: Is a directory\n", 1},
        {"the model itself", {"cow.obj", "cow.obj"}, "", "Will not write cow.obj: it is the model file\n", 1},
        {"the model through a link", {"cow.obj", "link.obj"}, "",
         "Will not write link.obj: it is the model file\n", 1},
        {"a model of the user's own", {"cow.obj", "other.obj"}, "",
         "Will not write over other.obj: it was not made by zobrix-import\n", 1},
        {"a file it made before", {"cow.obj", "made.obj"}, "made.obj", "Read cow.obj: 3 vertices, 1 face.\n",
         0},
        {"a word too many", {"cow.obj", "mine", "extra"}, "", "Usage:  zobrix-import model.obj [out]\n", 1},
    };
    for (const row& r : rows) {
        // A new folder for each row, so a file written by one row can neither block another nor
        // add to its count.
        const std::string dir = make_temp_dir();
        std::filesystem::create_directories(dir + "/sub");
        std::filesystem::create_directories(dir + "/box.obj");
        write_file(dir + "/cow.v2.obj", model);
        write_file(dir + "/cow.obj", model);
        write_file(dir + "/other.obj", model);
        // The heading alone marks a file as the importer's own. It names old.obj, so an output
        // made from a different model may be replaced too.
        write_file(dir + "/made.obj", "# zobrix-import of old.obj\n");
        // The link has a name of its own, so refusing it takes more than comparing the two names.
        ASSERT_EQ(symlink("cow.obj", (dir + "/link.obj").c_str()), 0);
        command_result c = run_import(dir, r.args);
        // A refusal is told on standard error alone.
        const std::string& told = r.status == 0 ? c.out : c.err;
        // Only the first line is compared. If there is no line end, find gives npos, adding 1
        // wraps it to 0, and the empty text fails against the expected message.
        EXPECT_EQ(told.substr(0, told.find('\n') + 1), r.message) << r.what;
        EXPECT_EQ(c.status, r.status) << r.what;
        if (r.status != 0) {
            EXPECT_EQ(c.out, "") << r.what;
        }
        EXPECT_EQ(read_file(dir + "/cow.obj"), model) << r.what;
        EXPECT_EQ(read_file(dir + "/other.obj"), model) << r.what;
        if (!r.written.empty()) {
            EXPECT_EQ(read_file(dir + "/" + r.written).substr(0, 15), "# zobrix-import") << r.what;
        }
        // Nothing else is left in the folder: no stray temporary file.
        std::size_t files = 0;
        // The search goes into subfolders, so sub/mine.obj is counted, while the folders sub and
        // box.obj are not.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            files += e.is_regular_file() || e.is_symlink() ? 1 : 0;
        // Five files are set up: cow.v2.obj, cow.obj, other.obj, made.obj and the link. A new
        // output makes six, but writing made.obj replaces one of the five.
        EXPECT_EQ(files, 5u + (r.written.empty() || r.written == "made.obj" ? 0 : 1)) << r.what;
    }
}

TEST(ImportCommand, UsageWithoutAModel)
{
    const std::string dir = make_temp_dir();
    command_result r = run_import(dir, {});
    // A call without arguments is a mistake, so the usage goes to standard error with status 1.
    // Asking for it with --help prints to standard output with status 0.
    EXPECT_EQ(r.err, "Usage:  zobrix-import model.obj [out]\n          out defaults to model_z.obj\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

TEST(ImportCommand, AFailedWriteLeavesNoFile)
{
    const std::string dir = make_temp_dir();
    std::filesystem::create_directories(dir + "/ro");
    write_file(dir + "/ro/cow.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The folder cannot take the file: run as a user who may not write it.
    ASSERT_EQ(chmod((dir + "/ro").c_str(), 0555), 0);
    // Root is not held back by permission bits, so under a root test run the write would succeed
    // without this change of user.
    command_result r = run_program_unprivileged(dir, ZOBRIX_IMPORT_COMMAND, {"ro/cow.obj"});
    // Gives the owner write permission again, without which the files inside could not be removed
    // by an ordinary user.
    chmod((dir + "/ro").c_str(), 0755);
    // The model is read and reported before the output is opened, so this line stands even though
    // the run fails.
    EXPECT_EQ(r.out, "Read ro/cow.obj: 3 vertices, 1 face.\n");
    EXPECT_EQ(r.err, "Cannot open output file ro/cow_z.obj: Permission denied\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir + "/ro/cow_z.obj"));
}

// zobrix itself says so on standard error when a model's faces go nowhere.
TEST(ImportCommand, ZobrixNotesFacesThatGoNowhere)
{
    struct row {
        const char* what;
        std::string model;
        std::string note;
        int status = 0;
    };
    const std::string pointer =
        " A standard OBJ file is brought over by zobrix-import (see zobrix-import(1)).\n";
    // A missing group line is reported by itself, even if some entries lack slashes as well. In
    // the second row "f 1 2 3" has no slashes and the last line separates its entries with tabs,
    // which makes 2 faulty lines of 3. The dialect row shows that a group without faces draws no
    // note.
    const row rows[] = {
        {"no group line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1/ 2/ 3/\n",
         "Note: m.obj has 2 face lines but no group line, so no face was converted." + pointer},
        {"entries without a slash", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\nf 1/ 2/ 3/\nf 1/1\t2/2\t3/3\n",
         "Note: 2 face lines of m.obj gave fewer corners than entries: a vertex number counts only when a "
         "slash follows it, and only blanks separate entries." +
             pointer},
        {"one face line, no group line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/ 2/ 3/\n",
         "Note: m.obj has 1 face line but no group line, so no face was converted." + pointer},
        {"one face line without slashes", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\n",
         "Note: 1 face line of m.obj gave fewer corners than entries: a vertex number counts only when a "
         "slash follows it, and only blanks separate entries." +
             pointer},
        {"a model of the dialect", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1/1/1 2//2 3/\ng b\n", ""},
        // No note on faces, only why nothing was converted.
        {"an empty model: no vertex to hold", "",
         "Note: m.obj has no vertex line (a line beginning \"v \"), so there is nothing to convert.\n", 1},
        {"vertices and nothing else", "v 0 0 0\nv 1 0 0\n", ""},
    };
    for (const row& r : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", r.model);
        command_result c = run_command(dir, {"m"});
        EXPECT_EQ(c.err, r.note) << r.what;
        EXPECT_EQ(c.status, r.status) << r.what;
        // Notes must stay off standard output, where they would mix with the normal report.
        EXPECT_EQ(c.out.find("Note"), std::string::npos) << r.what;
    }
}

}  // namespace

namespace {

TEST(ImportCommand, HelpAndVersion)
{
    const std::string dir = make_temp_dir();
    command_result r = run_import(dir, {"--help"});
    EXPECT_EQ(r.out,
              "Usage:  zobrix-import model.obj [out]\n"
              "          out defaults to model_z.obj\n"
              "        zobrix-import --help | --version\n"
              "Writes the standard OBJ model in the dialect zobrix reads, in parts of at most\n"
              "32767 vertices when it has more. See zobrix-import(1).\n");
    EXPECT_EQ(r.status, 0);
    // -h has to give the same text as --help.
    EXPECT_EQ(run_import(dir, {"-h"}).out, r.out);
    r = run_import(dir, {"--version"});
    EXPECT_EQ(r.out, std::string("zobrix-import ") + ZOBRIX_VERSION + "\n");
    EXPECT_EQ(r.status, 0);
    // A file whose name looks like an option can still be imported when a path is put in front, as
    // "./" does here.
    write_file(dir + "/--version", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    r = run_import(dir, {"./--version"});
    EXPECT_EQ(r.status, 0) << r.out;
    // This model's name has no .obj to take off, and the expected default name has a "=" ahead of
    // "_z".
    EXPECT_TRUE(file_exists(dir + "/--version=_z.obj"));
}

}  // namespace

namespace {

// A literal's bytes, NUL bytes among them.
template <std::size_t n>
std::string bytes(const char (&s)[n])
{
    // The length is passed because building a string from the pointer alone would stop at the
    // first NUL. Taking 1 from n leaves out the NUL that ends the literal.
    return std::string(s, n - 1);
}

const char* const import_usage = "Usage:  zobrix-import model.obj [out]\n          out defaults to model_z.obj\n";

// The files a folder holds, by name, sorted.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so without sorting the comparison with a literal
    // list could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

// Every refusal on standard error with its true reason and status 1, and
// nothing written: no option taken for a name, no binary file read as odd
// text.
TEST(ImportCommand, RefusalsTellTheirTrueReason)
{
    const std::string cow = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string not_text = "Cannot read model file m.obj: not a text OBJ file\n";
    struct row {
        const char* what;
        std::string m;  // the bytes of m.obj, beside cow.obj
        std::vector<std::string> args;
        std::string err;
    };
    // Option rows cover places before and after the model: -h beside a model is refused although
    // it works alone. Some literals are cut between \0 and a digit 0, because an octal escape
    // takes up to three digits and would swallow it. The row given as "m" shows that the message
    // names m.obj, the file that was opened.
    const row rows[] = {
        {"an option after the model", cow, {"cow.obj", "--help"},
         "Unknown option --help\n" + std::string(import_usage)},
        {"a misspelt option", cow, {"--hlep"}, "Unknown option --hlep\n" + std::string(import_usage)},
        {"a short option beside the model", cow, {"-h", "cow.obj"}, "Unknown option -h\n" + std::string(import_usage)},
        {"an unknown short option", cow, {"cow.obj", "-x"}, "Unknown option -x\n" + std::string(import_usage)},
        {"a dash, which is no standard output here", cow, {"cow.obj", "-"},
         "Unknown option -\n" + std::string(import_usage)},
        {"gzip data", bytes("\x1f\x8b\x08\x08\x12\x34\x56\x78\x00\x03m.obj"), {"m.obj"}, not_text},
        {"gzip data, no NUL in its first bytes", "\x1f\x8b" "abc\n", {"m.obj"}, not_text},
        {"UTF-16 with its byte order mark", bytes("\xff\xfev\0 \0" "0\0 \0" "0\0 \0" "0\0\n\0"), {"m.obj"},
         not_text},
        {"UTF-16, big end first", bytes("\xfe\xff\0v\0 \0" "0\0\n"), {"m.obj"}, not_text},
        {"UTF-16 without the mark", bytes("v\0 \0" "0\0 \0" "0\0 \0" "0\0\n\0"), {"m.obj"}, not_text},
        {"a NUL among text", bytes("v 0 0 0\nv 1 0 0\nv 0 1\0 0\nf 1 2 3\n"), {"m.obj"}, not_text},
        {"binary data", bytes("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"), {"m.obj"}, not_text},
        {"binary data reached without .obj", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"), {"m"}, not_text},
        // A device is not opened twice: the line bound finds its NUL bytes.
        {"a device of NUL bytes", cow, {"/dev/zero"}, "Cannot read model file /dev/zero: not a text OBJ file\n"},
    };
    for (const row& r : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/cow.obj", cow);
        write_file(dir + "/m.obj", r.m);
        command_result c = run_import(dir, r.args);
        EXPECT_EQ(c.err, r.err) << r.what;
        EXPECT_EQ(c.out, "") << r.what;
        EXPECT_EQ(c.status, 1) << r.what;
        // The two files set up above are all that may remain, so neither an output nor a temporary
        // file was left.
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"cow.obj", "m.obj"})) << r.what;
    }

    // After "--" every argument is a name, one starting with "-" too.
    const std::string dir = make_temp_dir();
    write_file(dir + "/-m.obj", cow);
    // The suggested command then reads "zobrix ./-out", so that the name is not taken for an
    // option there.
    command_result c = run_import(dir, {"--", "-m.obj", "-out"});
    EXPECT_EQ(c.out, "Read -m.obj: 3 vertices, 1 face.\nWrote -out.obj: 3 vertices, 1 face, 1 group.\n"
                     "Next:\n  zobrix ./-out\n");
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.status, 0);
}

// A file that never ends and holds no line end (a pipe fed for ever) is read
// up to the line bound and refused, not read for ever.
TEST(ImportCommand, AnEndlessLineIsRefusedAtTheBound)
{
    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/pipe.obj";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Shared between the two threads, hence atomic. It ends the feeder even if the importer stops
    // without ever opening the pipe.
    std::atomic<bool> done{false};
    std::atomic<long long> fed{0};
    // Once the importer has gone, writing to the pipe raises SIGPIPE, which by default would end
    // the whole test program. Ignored, it turns into a failed write that ends the feeder's loop.
    void (*old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        int fd = -1;
        while (fd < 0 && !done) {
            // A blocking open would wait until a reader arrives, perhaps for ever. With O_NONBLOCK
            // it fails at once while there is no reader, so the loop can try again each
            // millisecond and keep an eye on done.
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0)
            return;
        // Back to blocking writes: a full pipe must make the feeder wait, whereas a non-blocking
        // write would return an error and end the feed too early.
        fcntl(fd, F_SETFL, 0);
        const std::string block(1 << 16, 'x');
        while (!done) {
            ssize_t n = write(fd, block.data(), block.size());
            if (n <= 0)
                break;
            fed += n;
        }
        close(fd);
    });
    command_result c = run_import(dir, {"pipe.obj"});
    // done has to be set before the join, or a feeder still trying to open the pipe would never
    // finish. The old signal handler comes back after the join, when no more writes can happen.
    done = true;
    feeder.join();
    std::signal(SIGPIPE, old_pipe);
    EXPECT_EQ(c.err, "Error reading pipe.obj: a line of more than 64 MiB\n");
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.status, 1);
    // 64 MiB is 67,108,864 bytes, or 1,024 full blocks. More than that must have gone into the
    // pipe, which shows that the refusal came from the bound and not from an earlier check.
    EXPECT_GT(fed.load(), 64LL << 20);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"pipe.obj"});
}

}  // namespace
