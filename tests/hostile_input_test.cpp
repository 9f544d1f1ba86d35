// Inputs that other programs write badly, or that nobody should write at all:
// each must end with a clear message and status 0 or 1, and what is written
// must hold only numbers the input supplies. Big inputs are made here, at
// test time.

#include "command_helpers.h"
#include "io/line_reader.h"
#include "triangle/triangle_stage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// The console text of a complete run up to the triangle stage's first line,
// for a model whose faces name only vertices that exist.
std::string conversion_text(const std::string& arg, const std::vector<std::string>& groups,
                            long vertices)
{
    std::string s = title_text;
    s += "\nReading " + arg + " for vertex count...\n";
    for (std::size_t i = 0; i < groups.size(); ++i)
        s += ' ' + std::to_string(i) + ' ' + groups[i] + '\n';
    s += "Allocating memory for " + std::to_string(vertices) + " vertices.\n";
    s += "Writing data to " + arg + ".pol.  Please wait...\n";
    for (const std::string& g : groups)
        s += "Working on " + g + "\n";
    return s + "Converting polygons to triangles...\n";
}

// Compares texts too big for a full difference listing (whose cost grows
// with the product of the lengths): names the first place they part.
::testing::AssertionResult same_text(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    std::size_t from = i < 40 ? 0 : i - 40;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << want.size() << "; first difference at byte " << i
           << ":\n  got  ..." << got.substr(from, 80) << "\n  want ..." << want.substr(from, 80);
}

struct run_files {
    command_result r;
    std::string pol;
    std::string raw;
};

// Writes the model as m.obj in a new folder and runs the command on it.
run_files run_model(const std::string& model)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    run_files f;
    f.r = run_command(dir, {"m"});
    f.pol = read_file_if_any(dir + "/m.pol");
    f.raw = read_file_if_any(dir + "/m.raw");
    return f;
}


// A seeded byte stream, the same everywhere.
struct byte_stream {
    std::uint64_t state;
};

unsigned char next_byte(byte_stream* s)
{
    s->state = s->state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned char>(s->state >> 56);
}

const char* const t123 = "v 1 0 0\nv 0 1 0\nv 0 0 1\n";
const char* const p1 = "1.000000 0.000000 0.000000 ";
const char* const p2 = "0.000000 1.000000 0.000000 ";
const char* const p3 = "0.000000 0.000000 1.000000 ";

TEST(HostileInput, BinaryGarbageHoldsNoModel)
{
    // Every byte value, line ends and NUL included, but no line can begin
    // with v, g or f: nothing in it is a vertex, a group or a face.
    byte_stream s{1};
    std::string garbage;
    for (int i = 0; i < 1 << 16; ++i) {
        unsigned char c = next_byte(&s);
        garbage += c == 'v' || c == 'g' || c == 'f' ? 'x' : static_cast<char>(c);
    }
    run_files f = run_model(garbage);
    EXPECT_EQ(f.r.status, 1);
    EXPECT_EQ(f.r.out, title_text + "\nReading m for vertex count...\n"s +
                           "Insufficient memory for vertices.\n");
    EXPECT_EQ(f.pol, "");

    // The same garbage as lines between the lines of a model changes nothing.
    std::string model = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng box\nf 1/ 2/ 3/ 4/\ng lid\nf 4/ 3/ 2/\n";
    std::string mixed;
    std::size_t from = 0;
    for (std::size_t at = 0; at < model.size(); at = model.find('\n', at) + 1) {
        mixed += model.substr(at, model.find('\n', at) + 1 - at);
        for (int k = 0; k < 1000; ++k, ++from) {
            char c = garbage[from];
            mixed += c == '\n' || c == '\r' ? '\n' : c;
        }
        mixed += '\n';
    }
    run_files clean = run_model(model);
    run_files dirty = run_model(mixed);
    EXPECT_EQ(clean.r.status, 0);
    EXPECT_EQ(dirty.r.status, 0);
    EXPECT_EQ(dirty.r.out, clean.r.out);
    EXPECT_EQ(dirty.pol, clean.pol);
    EXPECT_EQ(dirty.raw, clean.raw);
    EXPECT_EQ(clean.raw, "box\n"s + "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 \n" +
                             "0.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 1.000000 0.000000 \n" +
                             "lid\n0.000000 1.000000 0.000000 1.000000 1.000000 0.000000 1.000000 0.000000 0.000000 \n");
}

TEST(HostileInput, LineTextStopsAtItsFirstNul)
{
    std::string model = "v 1 2\0 3\n"
                        "\0v 9 9 9\n"
                        "v 4 5 6\n"
                        "v 7 8 9\0 junk\n"
                        "g a\0b c\n"
                        "f 1/ 2/ 3/\0 2/\n"
                        "f 3/ 2/\0 1/\n"s;
    run_files f = run_model(model);
    EXPECT_EQ(f.r.status, 0);
    EXPECT_EQ(f.r.out, conversion_text("m", {"a"}, 3));
    const std::string a = "1.000000 2.000000 0.000000 ", b = "4.000000 5.000000 6.000000 ",
                      c = "7.000000 8.000000 9.000000 ";
    EXPECT_EQ(f.pol, "a\n3 " + a + b + c + "\n2 " + c + b + "\n");
    EXPECT_EQ(f.raw, "a\n" + a + b + c + "\n");

    // The triangle stage by the same rule: a name or a polygon line ends at
    // its NUL, and a line that begins with one is empty.
    stage_result r = run_triangle_stage("box\0junk\n"
                               "3 0 0 0 1 0 0 0 1 0\0 5 5 5\n"
                               "4 0 0 0 1 0 0 1 1 0 \0 0 1 0\n"
                               "\0" "3 0 0 0 1 0 0 0 1 0\n"s);
    EXPECT_EQ(r.raw, "box\n0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n");
    EXPECT_EQ(r.console, "Polygon 1 has too few corners (4), skipping.\n");
}

TEST(HostileInput, NothingAfterALinesNulIsKept)
{
    // A NUL, then 64 MB of text without a line end: the reader keeps the
    // line's text up to the NUL and drops the rest as it reads it, so its
    // buffer stays near the size of one read.
    std::string dir = make_temp_dir();
    {
        std::string text = "x\0"s + std::string(1 << 20, 'a');
        std::FILE* f = std::fopen((dir + "/nul.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
            text.erase(0, 2);
        }
        ASSERT_EQ(std::fclose(f), 0);
    }
    line_reader r;
    ASSERT_TRUE(reader_open(&r, (dir + "/nul.txt").c_str(), false));
    std::string_view line;
    ASSERT_TRUE(read_line(&r, &line));
    EXPECT_EQ(line, "x");
    EXPECT_LT(r.buf.capacity(), std::size_t{8} << 20);
    EXPECT_FALSE(read_line(&r, &line));
    EXPECT_TRUE(reader_close(&r));
}

TEST(HostileInput, LastLineWithoutItsNewlineCounts)
{
    // The face stands before the vertex it names, which ends the file.
    run_files f = run_model("v 1 0 0\nv 0 1 0\ng a\nf 1/ 2/ 3/\nv 0 0 1");
    EXPECT_EQ(f.r.status, 0);
    EXPECT_EQ(f.pol, "a\n3 "s + p1 + p2 + p3 + "\n");
    EXPECT_EQ(f.raw, "a\n"s + p1 + p2 + p3 + "\n");
    f = run_model(t123 + "g a\nf 3/ 2/ 1/"s);
    EXPECT_EQ(f.pol, "a\n3 "s + p3 + p2 + p1 + "\n");

    EXPECT_EQ(run_triangle_stage("box\n3 0 0 1 0 1 0 1 0 0").raw, "box\n"s + p3 + p2 + p1 + "\n");
    EXPECT_EQ(run_triangle_stage("box\n3 0 0 1 0 1 0 1 0 0 \nlid").raw, "box\n"s + p3 + p2 + p1 + "\nlid\n");
}

TEST(HostileInput, LinesOfTenMegabytes)
{
    // A number of ten million digits, ten million blanks between numbers, and
    // a comment as long: each is one line, read whole.
    const std::size_t ten_mb = 10u << 20;
    std::string model = t123;
    model += "v 0." + std::string(ten_mb, '0') + "1 2 3\n";
    model += "v 1" + std::string(ten_mb, ' ') + "2 3\n";
    model += "# " + std::string(ten_mb, 'v') + "\n";
    model += "g a\nf 4/ 5/ 1/\n";
    run_files f = run_model(model);
    EXPECT_EQ(f.r.status, 0);
    EXPECT_EQ(f.r.out, conversion_text("m", {"a"}, 5));
    const std::string corners = "0.000000 2.000000 3.000000 1.000000 2.000000 3.000000 "s + p1;
    EXPECT_TRUE(same_text(f.pol, "a\n3 " + corners + "\n"));
    EXPECT_EQ(f.raw, "a\n" + corners + "\n");
}

TEST(HostileInput, FaceOfAHundredThousandEntries)
{
    std::string face = "f";
    std::string polygon = "100000 ";
    const char* corner[] = {p1, p2, p3};
    for (int i = 0; i < 100000; ++i) {
        face += ' ';
        face += std::to_string(i % 3 + 1);
        face += "/1/1";
        polygon += corner[i % 3];
    }
    run_files f = run_model(t123 + "g a\n"s + face + "\nf 1/ 2/ 3/\n");
    EXPECT_EQ(f.r.status, 0);
    EXPECT_TRUE(same_text(f.pol, "a\n" + polygon + "\n3 " + p1 + p2 + p3 + "\n"));
    // Far too large to cut; the face after it is kept.
    EXPECT_EQ(f.r.out, conversion_text("m", {"a"}, 3) + "Polygon 0 too large (100000), skipping.\n");
    EXPECT_EQ(f.raw, "a\n"s + p1 + p2 + p3 + "\n");
}

TEST(HostileInput, VertexNumbersOfThirtyDigits)
{
    const std::string zeros(29, '0');
    std::string model = t123 + "g a\n"s;
    model += "f " + zeros + "1/ " + zeros + "2/ " + zeros + "3/\n";   // line 5: 1, 2, 3
    model += "f 1/ 123456789012345678901234567890/ 2/\n";              // line 6
    model += "f 2/ " + zeros + "0/ 3/\n";                              // line 7
    model += "f 999999999999999999999999999999/ 1/ 2/\n";              // line 8
    model += "f 3/ 2/ 1" + zeros + "/\n";                              // line 9
    run_files f = run_model(model);
    EXPECT_EQ(f.r.status, 0);
    std::string expected = conversion_text("m", {"a"}, 3);
    expected.insert(expected.find("Converting"),
                    "Face on line 6 names vertex 123456789012345678901234567890, which does not exist; face skipped.\n"
                    "Face on line 7 names vertex " + zeros + "0, which does not exist; face skipped.\n"
                    "Face on line 8 names vertex 999999999999999999999999999999, which does not exist; face skipped.\n"
                    "Face on line 9 names vertex 1" + zeros + ", which does not exist; face skipped.\n");
    EXPECT_EQ(f.r.out, expected);
    EXPECT_EQ(f.pol, "a\n3 "s + p1 + p2 + p3 + "\n");
}

TEST(HostileInput, HundredThousandGroups)
{
    std::string model = t123;
    std::string pol;
    std::vector<std::string> groups;
    for (int i = 0; i < 100000; ++i) {
        std::string g = 'g' + std::to_string(i);
        groups.push_back(g);
        model += "g " + g + "\n";
        pol += g + "\n";
        if (i % 10000 == 9999) {
            model += "f 1/ 2/ 3/\n";
            pol += "3 "s + p1 + p2 + p3 + "\n";
        }
    }
    run_files f = run_model(model);
    EXPECT_EQ(f.r.status, 0);
    // Ten polygons: one progress number.
    EXPECT_TRUE(same_text(f.r.out, conversion_text("m", groups, 3) + "10\r"));
    EXPECT_TRUE(same_text(f.pol, pol));
}

TEST(HostileInput, GroupNamesOfTenThousandCharacters)
{
    // Names that differ only in their last or first character stay apart.
    std::string body(9999, 'n');
    std::string a = body + "a", b = body + "b", c = "c" + body;
    std::string model = t123 + "g "s + a + "\nf 1/ 2/ 3/\ng " + b + "\nf 3/ 2/ 1/\ng " + c +
                        "\ng " + a + "\nf 2/ 3/ 1/\n";
    run_files f = run_model(model);
    EXPECT_EQ(f.r.status, 0);
    EXPECT_TRUE(same_text(f.r.out, conversion_text("m", {a, b, c}, 3)));
    EXPECT_TRUE(same_text(f.pol, a + "\n3 " + p1 + p2 + p3 + "\n3 " + p2 + p3 + p1 + "\n" + b +
                                     "\n3 " + p3 + p2 + p1 + "\n" + c + "\n"));
    EXPECT_TRUE(same_text(f.raw, a + "\n" + p1 + p2 + p3 + "\n" + p2 + p3 + p1 + "\n" + b + "\n" + p3 +
                                     p2 + p1 + "\n" + c + "\n"));
}

struct vertex_case {
    const char* line;
    const char* corner;  // the vertex as the polygon file writes it
};

TEST(HostileInput, VertexNumbersReadAsFormattedInputReadsThem)
{
    // A number that does not read stops the line; what it leaves unread keeps
    // the previous vertex line's value (0 before the first).
    const vertex_case cases[] = {
        {"v 5", "5.000000 0.000000 0.000000 "},
        {"v ", "5.000000 0.000000 0.000000 "},
        {"v    ", "5.000000 0.000000 0.000000 "},
        {"v 1 2 3", "1.000000 2.000000 3.000000 "},
        {"v nan -nan inf", "nan -nan inf "},
        {"v -Infinity INFINITY NaN", "-inf inf nan "},
        {"v -NAN(0x1f) 5 5", "-nan inf nan "},  // the reading stops at the parenthesis
        {"v 1e999 -1e999 1e-999", "inf -inf 0.000000 "},
        {"v 3.4028236e38 -1e-50 1e-45", "inf -0.000000 0.000000 "},
        {"v 0x1p3 0X10 0x.8", "8.000000 16.000000 0.500000 "},
        {"v 1e 2", "1.000000 2.000000 0.500000 "},
        {"v 1e+ 2 3", "1.000000 2.000000 3.000000 "},
        {"v --3 5 6", "1.000000 2.000000 3.000000 "},
        {"v . 5 6", "1.000000 2.000000 3.000000 "},
        {"v 4 . 6", "4.000000 2.000000 3.000000 "},
        {"v 0x 1 2", "4.000000 2.000000 3.000000 "},
        {"v 00x1p1 7 7", "0.000000 2.000000 3.000000 "},
        {"v 1,5 2,5 3,5", "1.000000 2.000000 3.000000 "},
        {"v +.5 -.5e1 5.", "0.500000 -5.000000 5.000000 "},
        {"v 7 8 9 10", "7.000000 8.000000 9.000000 "},
        {"v\t1 1 1", nullptr},  // not a vertex line
        {"v", nullptr},
        {"vertex 1 1 1", nullptr},
    };
    std::string model;
    std::string faces = "g a\n";
    std::string pol = "a\n";
    int vertices = 0;
    for (const vertex_case& c : cases) {
        model += c.line + "\n"s;
        if (!c.corner)
            continue;
        ++vertices;
        faces += "f " + std::to_string(vertices) + "/\n";
        pol += "1 "s + c.corner + "\n";
    }
    run_files f = run_model(model + faces);
    EXPECT_EQ(f.r.status, 0);
    // Twenty one-corner polygons: no triangle, two progress numbers.
    EXPECT_EQ(f.r.out, conversion_text("m", {"a"}, vertices) + "10\r20\r");
    EXPECT_EQ(f.pol, pol);
    EXPECT_EQ(f.raw, "a\n");
}

// Files that cannot be opened, read or written, whichever file and however:
// one message each, status 1, and nothing made or emptied beyond what the
// run had done before. A user who may not read or write a file is the user
// nobody when the tests run as root. Reading a process's own memory from
// offset 0 fails, since nothing is mapped there: a link to /proc/self/mem
// stands in for a failing disk.
TEST(HostileInput, FilesThatCannotBeOpenedReadOrWritten)
{
    enum class setup {
        none,
        model_missing,
        model_is_folder,
        model_unreadable,
        model_fails_to_read,
        polygons_is_folder,
        polygons_in_missing_folder,
        polygons_fail_to_read,
        triangles_is_folder,
        triangles_read_only,
        triangles_named_as_folder,
    };
    enum class before { title, conversion, whole };
    const std::string model = t123 + "g a\nf 1/ 2/ 3/\n"s;
    const std::string pol = "a\n3 "s + p1 + p2 + p3 + "\n";
    const struct {
        const char* what;
        setup how;
        std::string model;
        std::vector<std::string> args;
        before shown;          // the console text before the message
        std::string message;
        std::string pol;       // what m.pol holds after (missing_file: none)
        std::string raw;       // what the triangle file holds after
        std::string err;       // standard error: the system's reason, or ours
    } rows[] = {
        {"no model file", setup::model_missing, model, {"m"}, before::title, "Cannot open input file m.obj!\n",
         missing_file, missing_file, "m.obj: No such file or directory\n"},
        {"a folder as the model file", setup::model_is_folder, model, {"m"}, before::title,
         "Cannot open input file m.obj!\n", missing_file, missing_file, "m.obj: Is a directory\n"},
        {"a model file the user may not read", setup::model_unreadable, model, {"m"}, before::title,
         "Cannot open input file m.obj!\n", missing_file, missing_file, "m.obj: Permission denied\n"},
        {"a model file that fails to read", setup::model_fails_to_read, model, {"m"}, before::title,
         "Error reading m.obj\n", missing_file, missing_file, ""},
        {"a folder as the polygon file", setup::polygons_is_folder, model, {"m"}, before::title,
         "Cannot open output file m.pol!\n", missing_file, missing_file, "m.pol: Is a directory\n"},
        {"a polygon file in a folder that does not exist", setup::polygons_in_missing_folder, model, {"m"},
         before::title, "Cannot open output file m.pol!\n", missing_file, missing_file,
         "m.pol: No such file or directory\n"},
        // The triangle file begun is not left behind.
        {"a polygon file that fails to read", setup::polygons_fail_to_read, "v 0 0 0\n", {"m"},
         before::whole, "Error reading m.pol\n", "", missing_file, ""},
        {"a folder as the triangle file", setup::triangles_is_folder, model, {"m"}, before::conversion,
         "Unable to open output file 'm.raw'\n", pol, "", "m.raw: Is a directory\n"},
        {"a triangle file in a folder that does not exist", setup::none, model, {"m", "missing/out"},
         before::conversion, "Unable to open output file 'missing/out.raw'\n", pol, missing_file,
         "missing/out.raw: No such file or directory\n"},
        {"a triangle file the user may not write", setup::triangles_read_only, model, {"m"}, before::conversion,
         "Unable to open output file 'm.raw'\n", pol, "old\n", "m.raw: Permission denied\n"},
        // The folder exists: the name would have made a hidden out/.raw in it.
        {"a triangle file name that ends in a slash", setup::triangles_named_as_folder, model, {"m", "out/"},
         before::conversion, "Unable to open output file 'out/.raw'\n", pol, missing_file,
         "out/.raw: the name given ends in a folder separator and names no file; name the triangle file "
         "in that folder (out/m.raw, say).\n"},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        if (row.how != setup::model_missing && row.how != setup::model_is_folder &&
            row.how != setup::model_fails_to_read)
            write_file(dir + "/m.obj", row.model);
        bool unprivileged = false;
        switch (row.how) {
        case setup::none:
        case setup::model_missing:
            break;
        case setup::model_is_folder:
            ASSERT_EQ(mkdir((dir + "/m.obj").c_str(), 0755), 0);
            break;
        case setup::model_unreadable:
            ASSERT_EQ(chmod((dir + "/m.obj").c_str(), 0), 0);
            unprivileged = true;
            break;
        case setup::model_fails_to_read:
            ASSERT_EQ(symlink("/proc/self/mem", (dir + "/m.obj").c_str()), 0);
            break;
        case setup::polygons_is_folder:
            ASSERT_EQ(mkdir((dir + "/m.pol").c_str(), 0755), 0);
            break;
        case setup::polygons_in_missing_folder:
            ASSERT_EQ(symlink("missing/m.pol", (dir + "/m.pol").c_str()), 0);
            break;
        case setup::polygons_fail_to_read:
            ASSERT_EQ(symlink("/proc/self/mem", (dir + "/m.pol").c_str()), 0);
            break;
        case setup::triangles_is_folder:
            ASSERT_EQ(mkdir((dir + "/m.raw").c_str(), 0755), 0);
            break;
        case setup::triangles_read_only:
            write_file(dir + "/m.raw", "old\n");
            ASSERT_EQ(chmod((dir + "/m.raw").c_str(), 0444), 0);
            unprivileged = true;
            break;
        case setup::triangles_named_as_folder:
            ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
            break;
        }
        const command_result r = unprivileged ? run_command_unprivileged(dir, row.args) : run_command(dir, row.args);
        const std::string whole = row.how == setup::polygons_fail_to_read ? conversion_text("m", {}, 1)
                                                                           : conversion_text("m", {"a"}, 3);
        const std::string shown = row.shown == before::title        ? std::string(title_text)
                                  : row.shown == before::conversion ? whole.substr(0, whole.find("Converting"))
                                                                    : whole;
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, shown + row.message) << row.what;
        EXPECT_EQ(r.err, row.err) << row.what;
        // A folder or a link in a file's place is left alone.
        if (row.how != setup::polygons_is_folder && row.how != setup::polygons_in_missing_folder &&
            row.how != setup::polygons_fail_to_read) {
            EXPECT_EQ(read_file_if_any(dir + "/m.pol"), row.pol) << row.what;
        }
        if (row.how != setup::triangles_is_folder && row.args.size() == 1) {
            EXPECT_EQ(read_file_if_any(dir + "/m.raw"), row.raw) << row.what;
        }
        if (row.args.size() > 1) {
            EXPECT_FALSE(file_exists(dir + "/missing")) << row.what;
            EXPECT_FALSE(file_exists(dir + "/out/.raw")) << row.what;
        }
    }
}

TEST(HostileInput, PolygonCountsOutOfTheWay)
{
    // Seventeen corners on a parabola, a convex polygon: a fan of 15 triangles.
    std::string c17 = "17 ";
    std::string c16 = "17 ";
    std::vector<std::string> corner;
    for (int i = 0; i < 17; ++i) {
        corner.push_back(std::to_string(i) + ".000000 " + std::to_string(i * i) + ".000000 0.000000 ");
        c17 += corner.back();
        if (i < 16)
            c16 += corner.back();
    }
    std::string fan;
    for (int i = 1; i + 1 < 17; ++i)
        fan += corner[0] + corner[i] + corner[i + 1] + "\n";
    const std::string tri = "3 0 0 1 0 1 0 1 0 0\n";
    const std::string out = p3 + std::string(p2) + p1 + "\n";
    stage_result r = run_triangle_stage("00 \n" + c17 + "\n" + c16 + "\n" +
                               "-3 0 0 1 0 1 0 1 0 0\n"
                               "-0 \n"
                               "-99999999999 x\n" +
                               "99999999999999999999999999999999 " + tri +
                               "0000000000000000000000000000000000018 1 2 3\n" + tri);
    EXPECT_EQ(r.raw, fan + "-3\n-0\n-99999999999\n" + out);
    EXPECT_EQ(r.console, "Polygon 2 has too few corners (17), skipping.\n"
                         "Polygon 2 too large (99999999999999999999999999999999), skipping.\n"
                         "Polygon 2 too large (18), skipping.\n");
}

TEST(HostileInput, CrOnlyAndMixedLineEndingsReadAsLf)
{
    std::string lf = t123 + "g a b\nf 1/1/1 2/2/2 3/3/3\n\ng\nf 3/ 2/ 1/\n"s;
    std::string cr, mixed;
    int k = 0;
    for (char ch : lf) {
        cr += ch == '\n' ? '\r' : ch;
        if (ch == '\n')
            mixed += ++k % 3 == 0 ? "\r" : k % 3 == 1 ? "\r\n" : "\n";
        else
            mixed += ch;
    }
    run_files a = run_model(lf);
    EXPECT_EQ(a.r.status, 0);
    EXPECT_EQ(a.pol, "a\n3 "s + p1 + p2 + p3 + "\n3 " + p3 + p2 + p1 + "\n");
    for (const std::string& model : {cr, mixed}) {
        run_files b = run_model(model);
        EXPECT_EQ(b.r.status, 0);
        EXPECT_EQ(b.r.out, a.r.out);
        EXPECT_EQ(b.pol, a.pol);
        EXPECT_EQ(b.raw, a.raw);
    }
}

}  // namespace
