// End-to-end runs of the command for the conversion stage: console text,
// polygon file and exit status, compared byte for byte.

#include "command_helpers.h"
#include "convert/model_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Shared by the run without arguments and by the --help text further down, so a change here
// changes what both expect.
const char* const usage_text =
    "\nUsage:  ZOBRIX filename[.obj] [outfile]\n"
    "          outfile defaults to filename.raw\n";

// The console text of a complete run up to the triangle stage's first line.
std::string conversion_text(const std::string& arg, const std::vector<std::string>& groups,
                            int vertices, const std::string& pol,
                            const std::vector<std::string>& face_messages = {})
{
    // Built in the order the command prints: title, numbered group list, vertex count, output
    // name, then one "Working on" line for each group. Groups are numbered from 0, so a single
    // group box is listed as " 0 box".
    std::string s = title_text;
    s += "\nReading " + arg + " for vertex count...\n";
    for (std::size_t i = 0; i < groups.size(); ++i)
        s += ' ' + std::to_string(i) + ' ' + groups[i] + '\n';
    s += "Allocating memory for " + std::to_string(vertices) + " vertices.\n";
    s += "Writing data to " + pol + ".  Please wait...\n";
    for (const std::string& g : groups) {
        s += "Working on " + g + "\n";
        for (const std::string& m : face_messages)
            if (m.rfind(g + ":", 0) == 0)
                s += m.substr(g.size() + 1);
    }
    s += "Converting polygons to triangles...\n";
    return s;
}

// One square face. The number before each slash picks the vertex, counted from 1; the expected
// polygon text shows nothing of the number after it.
const char* const square_model =
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 1 1 0\n"
    "v 0 1 0\n"
    "g box\n"
    "f 1/1 2/2 3/3 4/4\n";

// The polygon format: a line with the group's name, then a line for each face with its corner
// count and x, y and z of every corner to six decimals. Each number is followed by a space, the
// last one too, so the space before the line end belongs to the format.
const char* const square_pol =
    "box\n"
    "4 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 "
    "0.000000 1.000000 0.000000 \n";

TEST(ConvertCommand, NoArgumentPrintsUsageAndTouchesNoFile)
{
    std::string dir = make_temp_dir();
    command_result r = run_command(dir, {});
    EXPECT_EQ(r.out, std::string(title_text) + usage_text);
    EXPECT_EQ(r.status, 1);
    // With an empty name and the usual extensions added, these are the files a run would touch if
    // it took the missing argument for a name.
    EXPECT_FALSE(file_exists(dir + "/.pol"));
    EXPECT_FALSE(file_exists(dir + "/.obj"));
}

TEST(ConvertCommand, LongNamesWork)
{
    std::string dir = make_temp_dir();
    // With its extension the name has 204 characters, which still fits the 255 that common file
    // systems allow for one name.
    std::string name(200, 'm');
    write_file(dir + "/" + name + ".obj", square_model);
    command_result r = run_command(dir, {name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/" + name + ".pol"), square_pol);
}

// Vertex number k, counted from 1, gets x = k - 1, so a coordinate in the output tells which
// vertex was used.
std::string vertex_lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "v " + std::to_string(i) + " 0 0\n";
    return s;
}

TEST(ConvertCommand, HoldsUpTo32767Vertices)
{
    std::string dir = make_temp_dir();
    // The face names the highest vertex there can be: corner 32767 must come out as x = 32766, and
    // corners 1 and 2 as 0 and 1. That checks the limit as a count and as an index at once.
    write_file(dir + "/big.obj", vertex_lines(32767) + "g all\nf 32767/ 1/ 2/\n");
    command_result r = run_command(dir, {"big"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, conversion_text("big", {"all"}, 32767, "big.pol"));
    EXPECT_EQ(read_file(dir + "/big.pol"),
              "all\n3 32766.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
              "1.000000 0.000000 0.000000 \n");

}

// Both notes name cube.obj, so the test that uses them has to call its model cube.
const char* const no_vertex_note =
    "Note: cube.obj has no vertex line (a line beginning \"v \"), so there is nothing to convert.\n";
const char* const limit_note =
    "Note: cube.obj has 32768 vertex lines, more than the 32767 a model may have; memory is not what is "
    "short. zobrix-import splits a larger model into parts that fit (see zobrix-import(1)), and "
    "zobrix-triangulate cuts a standard OBJ model of any size (see zobrix-triangulate(1)).\n";

// A model the vertex table cannot hold is refused after the group listing,
// and leaves an empty polygon file and no triangle file; an earlier polygon
// file stays as it was.
TEST(ConvertCommand, ModelsTheVertexTableCannotHoldAreRefused)
{
    // The two causes, no vertex at all and one vertex more than 32767, print the same last line on
    // standard output; only standard error tells them apart. The last row repeats the large model
    // with a polygon file already in place.
    const struct {
        const char* what;
        std::string model;
        const char* listing;
        const char* earlier_pol;  // a polygon file there before, or null
        const char* err;          // why, on standard error
    } rows[] = {
        {"no vertex line", "g box\nf 1/ 2/ 3/\n", " 0 box\n", nullptr, no_vertex_note},
        {"an empty model file", "", "", nullptr, no_vertex_note},
        {"32,768 vertex lines", vertex_lines(32768) + "g all\nf 1/ 2/ 3/\n", " 0 all\n", nullptr, limit_note},
        {"32,768 vertex lines, a polygon file there", vertex_lines(32768) + "g all\nf 1/ 2/ 3/\n", " 0 all\n",
         "all\n0 \n", limit_note},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/cube.obj", row.model);
        if (row.earlier_pol)
            write_file(dir + "/cube.pol", row.earlier_pol);
        command_result r = run_command(dir, {"cube"});
        // The text stops after the group listing: no "Allocating memory" line and no "Writing
        // data" line may follow, since the refusal comes before them.
        EXPECT_EQ(r.out, std::string(title_text) + "\nReading cube for vertex count...\n" + row.listing +
                             "Insufficient memory for vertices.\n")
            << row.what;
        EXPECT_EQ(r.err, row.err) << row.what;
        EXPECT_EQ(r.status, 1) << row.what;
        // Where no polygon file was there before, an empty one must have been made: read_file
        // fails the test for a file that is missing, so "" here does not pass for absence.
        EXPECT_EQ(read_file(dir + "/cube.pol"), row.earlier_pol ? row.earlier_pol : "") << row.what;
        EXPECT_FALSE(file_exists(dir + "/cube.raw")) << row.what;
    }
}

// A name whose first dot cuts more than its own extension converts another
// file than the one named: standard error says which, standard output and
// the files are as the naming rule makes them.
TEST(ConvertCommand, NamesCutAtTheFirstDotAreTold)
{
    // The first five rows need no note, since the cut takes off nothing but the name's own
    // extension, or nothing at all. cow.v2.obj is cut to cow, which drops .v2 as well. A dot in a
    // folder's name, as in old.dir, does not count.
    const struct {
        const char* arg;
        const char* model;  // the file really read
        const char* pol;
        const char* err;
    } rows[] = {
        {"cube", "cube.obj", "cube.pol", ""},
        {"cube.obj", "cube.obj", "cube.pol", ""},
        {"cube.txt", "cube.obj", "cube.pol", ""},
        {"cube.", "cube.obj", "cube.pol", ""},
        {"old.dir/cube", "old.dir/cube.obj", "old.dir/cube.pol", ""},
        {"cow.v2.obj", "cow.obj", "cow.pol",
         "Note: zobrix reads cow.obj, not cow.v2.obj, and writes cow.pol: a name ends at the first dot of its "
         "own name.\n"},
        {"old.dir/cow.v2.obj", "old.dir/cow.obj", "old.dir/cow.pol",
         "Note: zobrix reads old.dir/cow.obj, not old.dir/cow.v2.obj, and writes old.dir/cow.pol: a name ends "
         "at the first dot of its own name.\n"},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        // Made for every row, though only two of them use it, so that the rows share one setup.
        // ASSERT ends the test here, since the writes below depend on the folder.
        ASSERT_EQ(mkdir((dir + "/old.dir").c_str(), 0755), 0);
        // Only the file that the rule leads to is written, so a command that opened the name as
        // typed would find nothing for cow.v2.obj.
        write_file(dir + "/" + row.model, square_model);
        command_result r = run_command(dir, {row.arg});
        EXPECT_EQ(r.status, 0) << row.arg;
        // The "Reading" line repeats the argument as it was typed, while the "Writing" line shows
        // the name after the cut.
        EXPECT_EQ(r.out, conversion_text(row.arg, {"box"}, 4, row.pol)) << row.arg;
        EXPECT_EQ(r.err, row.err) << row.arg;
        EXPECT_EQ(read_file(dir + "/" + row.pol), square_pol) << row.arg;
    }
}

TEST(ConvertCommand, ModelWithoutGroupsGivesEmptyFiles)
{
    std::string dir = make_temp_dir();
    // The vertices are still counted, but a face outside any group has no section to go to. Both
    // output files must exist and be empty; read_file fails the test if either is missing.
    write_file(dir + "/cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/ 2/ 3/\n");
    command_result r = run_command(dir, {"cube"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, conversion_text("cube", {}, 3, "cube.pol"));
    EXPECT_EQ(read_file(dir + "/cube.pol"), "");
    EXPECT_EQ(read_file(dir + "/cube.raw"), "");
}

// Three vertices whose coordinates show which vertex a corner took.
const char* const three_vertices = "v 1 0 0\nv 2 0 0\nv 3 0 0\n";
// Each text ends in a space, as the format asks, so corners can be joined directly after the
// count: "3 " + c1 + c2 + c3 + "\n".
const char* const c1 = "1.000000 0.000000 0.000000 ";
const char* const c2 = "2.000000 0.000000 0.000000 ";
const char* const c3 = "3.000000 0.000000 0.000000 ";

struct section_case {
    const char* name;
    std::string model;                // after three_vertices
    std::vector<std::string> groups;  // listed
    std::string pol;
    std::vector<std::string> messages = {};  // "group:message" in section order
};

TEST(ConvertCommand, WritesEachGroupsFacesInItsSection)
{
    // The same three vertices in opposite order, so that the expected text shows which face landed
    // in which section.
    const std::string t123 = std::string("3 ") + c1 + c2 + c3 + "\n";
    const std::string t321 = std::string("3 ") + c3 + c2 + c1 + "\n";
    // In the leading faces case the first face lands in both sections: a is the current name as
    // the first section is read, and gx b leaves b current for the second. In the slashless case a
    // number ends at a slash and not at a space, so "f 1 2/ 3/" starts with vertex 12; "f 1 2 3"
    // has no slash and yields a face of 0 corners. In the last case "1/ 9/ 0/" has two bad corners
    // but gives one message, about the first, 9.
    const section_case cases[] = {
        {"reopened group keeps one section in first-seen place",
         "g body\nf 1/ 2/ 3/\ng wheel\nf 3/ 2/ 1/\ng body\nf 1/ 2/ 3/\n",
         {"body", "wheel"}, "body\n" + t123 + t123 + "wheel\n" + t321},
        {"names differ by case", "g box\nf 1/ 2/ 3/\ng Box\nf 3/ 2/ 1/\n",
         {"box", "Box"}, "box\n" + t123 + "Box\n" + t321},
        {"faces before the first group line go to the last named group",
         "f 3/ 2/ 1/\ng a\nf 1/ 2/ 3/\ng b\n", {"a", "b"}, "a\n" + t123 + "b\n" + t321},
        {"group line without a name keeps the group before",
         "g a\ng\nf 1/ 2/ 3/\ng \nf 3/ 2/ 1/\n", {"a"}, "a\n" + t123 + t321},
        {"nameless group line before any name adds nothing",
         "g\nf 1/ 2/ 3/\ng a\nf 3/ 2/ 1/\n", {"a"}, "a\n" + t123 + t321},
        {"only the first word after g names the group",
         "g   wheel front left\nf 1/ 2/ 3/\n", {"wheel"}, "wheel\n" + t123},
        {"g and a tab sets the current group without listing it",
         "g a\nf 1/ 2/ 3/\ng\tb\nf 3/ 2/ 1/\ng\ta\nf 1/ 2/ 3/\n", {"a"}, "a\n" + t123 + t123},
        {"leading faces follow the name each reading starts with",
         "f 3/ 2/ 1/\ng a\ng b\ng a\ngx b\nf 1/ 2/ 3/\n", {"a", "b"},
         "a\n" + t321 + "b\n" + t321 + t123},
        {"a group without faces is its name line alone", "g a\ng b\nf 1/ 2/ 3/\n",
         {"a", "b"}, "a\nb\n" + t123},
        {"faces of short and slashless entries",
         "g a\nf 1 2 3\nf\nf 1/ 2/\nf 1 2/ 3/\n", {"a"},
         "a\n0 \n0 \n2 " + std::string(c1) + c2 + "\n",
         {"a:Face on line 8 names vertex 12, which does not exist; face skipped.\n"}},
        {"vertex after the face that names it",
         "g a\nf 4/ 1/ 2/\nv 9 8 7\n", {"a"},
         "a\n3 9.000000 8.000000 7.000000 " + std::string(c1) + c2 + "\n"},
        {"faces naming no vertex are skipped with a message",
         "g a\nf 1/ 2/ 3/\nf 1/ 9/ 0/\ng b\nf 3/ 2/ 1/\nf 0/ 1/ 2/\nf 2/ 3/ 1/\n", {"a", "b"},
         "a\n" + t123 + "b\n" + t321 + "3 " + c2 + c3 + c1 + "\n",
         {"a:Face on line 6 names vertex 9, which does not exist; face skipped.\n",
          "b:Face on line 9 names vertex 0, which does not exist; face skipped.\n"}},
    };
    for (const section_case& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", three_vertices + c.model);
        command_result r = run_command(dir, {"m"});
        // Three vertices come from the shared text; a case may add one more on a later line of its
        // own. The search needs the line end before "v ", so it would miss a vertex on the first
        // line of the case's model.
        int vertices = 3 + (c.model.find("\nv ") != std::string::npos ? 1 : 0);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(read_file(dir + "/m.pol"), c.pol) << c.name;
        std::string expected = conversion_text("m", c.groups, vertices, "m.pol", c.messages);
        // Compared as a prefix: the expected text ends with the triangle stage's first line, and
        // whatever that stage prints after it is left unchecked here.
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.name;
    }
}

TEST(ConvertCommand, LongLinesArriveWhole)
{
    // A face of 400 corners and a 300-character vertex line: nothing is cut
    // into pieces that could pass for lines of their own.
    std::string model = "v 1 0 0" + std::string(300, ' ') + "v 5 5 5\nv 2 0 0\nv 3 0 0\n";
    // The first vertex line carries "v 5 5 5" after 300 spaces. A reader that cut the line there
    // would count four vertices and shift the numbers of the later ones, while the texts below
    // expect three.
    std::string face = "f";
    std::string pol = "g400\n400 ";
    // The corners run through vertices 1, 2 and 3 in turn: 400 corners are 133 full rounds and one
    // more, so the last corner, i = 399, is vertex 1 again. The face and its expected line are
    // built in the same loop to stay in step.
    for (int i = 0; i < 400; ++i) {
        face += ' ';
        face += std::to_string(i % 3 + 1);
        face += "/1/1";
        pol += i % 3 == 0 ? c1 : i % 3 == 1 ? c2 : c3;
    }
    pol += "\n";
    // The name alone is longer than many fixed line buffers; it has to come back whole in both the
    // listing and the polygon file.
    std::string name(1000, 'q');
    model += "g g400\n" + face + "\ng " + name + "\nf 1/ 2/ 3/\n";
    pol += name + "\n3 " + c1 + c2 + c3 + "\n";
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/m.pol"), pol);
    // Both sides are cut at the command's "Writing" line, so this compares the title, the group
    // list with its long name and the vertex count.
    EXPECT_EQ(r.out.substr(0, r.out.find("Writing")),
              conversion_text("m", {"g400", name}, 3, "m.pol").substr(0, r.out.find("Writing")));
}

// A model that is no plain file has no size to end it: one that never
// gives a line end (/dev/zero) is refused at a bound, not read until memory
// runs out; a pipe's lines of any number are read. A plain file's lines may
// be of any length (above).
TEST(ConvertCommand, AModelThatNeverEndsIsRefused)
{
    const std::string dir = make_temp_dir();
    // Reading /dev/zero gives zero bytes without end, so neither a line end nor the end of the
    // file would stop the reader.
    ASSERT_EQ(symlink("/dev/zero", (dir + "/m.obj").c_str()), 0);
    // Left from an earlier run, as it were, to show that the refusal comes before the triangle
    // file is replaced.
    write_file(dir + "/m.raw", "earlier\n");
    const command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ZOBRIX Triangle Translator\nPolygon models to triangle lists, by the ZOBRIX developers\n"
                     "Error reading m.obj\n");
    EXPECT_EQ(r.err, "m.obj: not a plain file, and more than 64 MiB without a line end: taken for a file that "
                     "never ends\n");
    EXPECT_EQ(read_file(dir + "/m.raw"), "earlier\n");
}

TEST(ConvertCommand, TheBoundOfAModelThatIsNoPlainFile)
{
    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/m.obj";
    // A named pipe has no size to ask for, so the reader has to go by the bytes it gets, and a
    // test can choose those exactly.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string line = "v 1 2 3\n";
    // The bound applies to bytes without a line end, not to the whole text. The first row holds
    // over 8000 bytes but passes under 4100, since its longest stretches are 4008 and 4001. The
    // next three place 4101 bytes without a line end at the start, at the end and between two
    // lines, each one byte too many. With SIZE_MAX, 100000 spaces are read whole.
    struct row {
        const char* what;
        std::string text;
        std::size_t limit;
        model_read read;
    } rows[] = {
        {"lines, each within the bound", std::string(4000, ' ') + line + std::string(4000, 'x') + "\r", 4100,
         model_read::done},
        {"one byte past it", std::string(4101, ' ') + line, 4100, model_read::endless},
        {"past it at the end", line + std::string(4101, ' '), 4100, model_read::endless},
        {"past it between two lines", line + std::string(4101, ' ') + line, 4100, model_read::endless},
        {"no bound asked", std::string(100000, ' '), SIZE_MAX, model_read::done},
    };
    for (const row& w : rows) {
        // Opening a named pipe for writing waits until someone opens it for reading, and the other
        // way round, so the writer needs a thread of its own; in one thread the first open would
        // wait forever.
        std::thread writer([&] {
            std::FILE* f = std::fopen(fifo.c_str(), "wb");
            if (!f)
                return;
            std::fwrite(w.text.data(), 1, w.text.size(), f);
            std::fclose(f);
        });
        model_text text;
        // EXPECT and not ASSERT: leaving the test here would destroy a thread that had not been
        // joined, which ends the whole program.
        EXPECT_EQ(read_model_file(&text, fifo.c_str(), false, w.limit), w.read) << w.what;
        // The text is compared only after a complete read; for a refused model the result alone is
        // checked.
        if (w.read == model_read::done) {
            EXPECT_EQ(std::string(text.data, text.size), w.text) << w.what;
        }
        // Called after a refused read as well as after a complete one, so each row starts with a
        // new, empty model_text.
        free_model_text(&text);
        // Joined before the next row opens the same pipe, so that two writers cannot mix their
        // bytes; the thread also refers to w, which must still be there.
        writer.join();
    }
}

TEST(ConvertCommand, ManyGroupsEachGetTheirSection)
{
    std::string model = three_vertices;
    std::string pol;
    std::vector<std::string> groups;
    // The model, the group list and the polygon text grow together, so the section of part0 is
    // expected first and that of part2999 last. With 3000 names, a group table of some small fixed
    // size could not pass.
    for (int i = 0; i < 3000; ++i) {
        std::string g = "part" + std::to_string(i);
        groups.push_back(g);
        model += "g " + g + "\nf 1/ 2/ 3/\n";
        pol += g + "\n3 " + c1 + c2 + c3 + "\n";
    }
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/m.pol"), pol);
    std::string expected = conversion_text("m", groups, 3, "m.pol");
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(ConvertCommand, CrLfModelGivesTheSameOutputAsLf)
{
    // The bare g line is the delicate one: with CR LF a carriage return follows the g, and it must
    // not be taken for a group's name, or the second face would leave group a.
    std::string lf = std::string(three_vertices) + "g a b\nf 1/1/1 2/2/2 3/3/3\ng\nf 3/ 2/ 1/\n";
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    std::string dir1 = make_temp_dir();
    std::string dir2 = make_temp_dir();
    write_file(dir1 + "/m.obj", lf);
    write_file(dir2 + "/m.obj", crlf);
    command_result r1 = run_command(dir1, {"m"});
    command_result r2 = run_command(dir2, {"m"});
    EXPECT_EQ(r1.status, 0);
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(r1.out, r2.out);
    EXPECT_EQ(read_file(dir1 + "/m.pol"), read_file(dir2 + "/m.pol"));
    EXPECT_EQ(read_file(dir1 + "/m.raw"), read_file(dir2 + "/m.raw"));
    // The comparisons above would also hold if both runs were wrong in the same way, so one result
    // is checked against a written-out text: two faces, both in section a.
    EXPECT_EQ(read_file(dir1 + "/m.pol"),
              std::string("a\n3 ") + c1 + c2 + c3 + "\n3 " + c3 + c2 + c1 + "\n");
}

}  // namespace

namespace {

// --help and --version as the only argument; any other word is a model.
TEST(ConvertCommand, HelpAndVersion)
{
    // The full help is the title, the same usage text as a run without arguments, and these
    // further lines; unlike that run, it exits with 0.
    std::string help = title_text;
    help += usage_text;
    help += "        ZOBRIX --help | --version\n"
            "A model named --help.obj is reached as ./--help. A standard OBJ file is\n"
            "brought over by zobrix-import first. See zobrix(1).\n";
    std::string version = "zobrix ";
    version += ZOBRIX_VERSION;
    version += '\n';
    struct row {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // Each row has exactly one argument, which the messages below rely on when they print
    // r.args[0]. The folders stay empty, so a word taken as a model name must fail to open, with
    // .obj added to it.
    const row rows[] = {
        {{"--help"}, help, 0},
        {{"-h"}, help, 0},
        {{"--version"}, version, 0},
        // Every other word is a file name, as the command line has always
        // taken it: a misspelt option is a model that is not there.
        {{"--hlep"}, std::string(title_text) + "Cannot open input file --hlep.obj!\n", 1},
        {{"-x"}, std::string(title_text) + "Cannot open input file -x.obj!\n", 1},
    };
    for (const row& r : rows) {
        const std::string dir = make_temp_dir();
        command_result c = run_command(dir, r.args);
        EXPECT_EQ(c.out, r.out) << r.args[0];
        EXPECT_EQ(c.status, r.status) << r.args[0];
    }

    // A model of that name, reached through its folder; and beside another
    // argument the word is a model's name too.
    const std::string dir = make_temp_dir();
    // Written before the next two runs, which both read it. "./--help" differs from the option as
    // a string, so it is taken as a path.
    write_file(dir + "/--help.obj", square_model);
    command_result c = run_command(dir, {"./--help"});
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(read_file(dir + "/--help.pol"), square_pol);
    // With a second argument the first is no longer an option: --help.obj is converted, and out
    // gives the triangle file its name, out.raw.
    c = run_command(dir, {"--help", "out"});
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_TRUE(file_exists(dir + "/out.raw"));
    // The same word that failed in the rows above succeeds once its model is there, which shows
    // that -x was refused as a missing file and not as an unknown option.
    write_file(dir + "/-x.obj", square_model);
    c = run_command(dir, {"-x"});
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(read_file(dir + "/-x.pol"), square_pol);
}

}  // namespace
