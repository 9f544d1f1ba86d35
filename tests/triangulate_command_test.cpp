// End-to-end runs of zobrix-triangulate: random standard OBJ models cut in
// place, every other byte kept, and the cut held against what zobrix-import
// and zobrix make of the same faces; the fan rule, the command line, and
// the library's mesh cutter against the command.

#include "command_helpers.h"
#include "geometry_test_support.h"

#include <zobrix/zobrix.h>

#include "text/float_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using geomtest::Rng;
using geomtest::test_rounds;
using geomtest::test_seed;

command_result run_triangulate(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_TRIANGULATE_COMMAND, args);
}

// The run's time is the one thing of its console text that changes.
// One statement of a generated model: its bytes, and for a face its entries.
struct record {
    std::string bytes;
    bool face = false;
    bool cut = false;  // a face the command must cut: four or more entries, all naming vertices
    std::vector<std::string> entries;
    std::string comment;  // a face's comment, which goes with its first triangle
    std::string line_end;
};

struct obj_model {
    std::vector<record> records;
    std::string eol;
    std::string text() const
    {
        std::string s;
        for (const record& r : records)
            s += r.bytes;
        return s;
    }
};

// A coordinate's text in one of the forms models hold: a few decimals,
// more decimals than "%f" keeps (so the polygon file's text rounds it), an
// exponent.
std::string coordinate_text(Rng* rng, double v)
{
    char buf[64];
    switch (rng->range(0, 5)) {
    case 0:
        std::snprintf(buf, sizeof buf, "%.9f", v);
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "%.3e", v);
        break;
    default:
        std::snprintf(buf, sizeof buf, "%.4f", v);
        break;
    }
    return buf;
}

// The corners of a face: convex, star-shaped (concave), on a line, with a
// corner repeated, or twisted out of any plane.
std::vector<std::array<double, 3>> face_points(Rng* rng, int n)
{
    std::vector<std::array<double, 3>> p;
    const int shape = rng->range(0, 9);
    const double cx = rng->uniform(-20, 20), cy = rng->uniform(-20, 20), tilt = rng->uniform(-1, 1);
    for (int i = 0; i < n; ++i) {
        double a = 2 * 3.141592653589793 * i / n;
        double r = 1 + 3 * rng->uniform();
        if (shape <= 3)
            r = 2;  // convex
        else if (shape <= 6)
            r = i % 2 ? 0.6 : 2.5;  // a star
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a), z = tilt * x;
        if (shape == 7) {  // on a line
            x = cx + i;
            y = cy + 2 * i;
            z = 0;
        } else if (shape == 9) {  // twisted
            z = rng->uniform(-3, 3);
        }
        p.push_back({x, y, z});
    }
    if (shape == 8 && n > 4)
        p[2] = p[0];  // a corner again
    return p;
}

// A random standard OBJ model: every face form, negative numbers, vt and
// vn, materials, smoothing, o, g or neither, comments, continued lines and
// one line end for the file (the last line sometimes without one).
obj_model random_obj(Rng* rng, int most_corners)
{
    const char* const endings[] = {"\n", "\r\n", "\r"};
    obj_model m;
    m.eol = endings[rng->range(0, 2)];
    const std::string& eol = m.eol;
    auto add = [&m](const std::string& bytes) {
        record r;
        r.bytes = bytes;
        m.records.push_back(r);
    };
    add("# made by the test" + eol);
    add("mtllib parts.mtl" + eol);
    add("vt 0.5 0.5" + eol);
    add("vn 0 0 1" + eol);
    int vertices = 0;
    const int faces = rng->range(1, 12);
    for (int f = 0; f < faces; ++f) {
        const int other = rng->range(0, 3);
        for (int k = 0; k < other; ++k) {
            const char* const lines[] = {"usemtl red", "s 1", "s off", "o part", "g body", "g", "# note",
                                         "", "l 1 2", "vt 0.25 1", "vn 1 0 0", "p 1"};
            add(std::string(lines[rng->range(0, 11)]) + eol);
        }
        const int n = rng->range(0, 4) == 0 ? rng->range(3, most_corners) : rng->range(3, 8);
        std::vector<std::array<double, 3>> points = face_points(rng, n);
        for (const auto& p : points) {
            add("v " + coordinate_text(rng, p[0]) + " " + coordinate_text(rng, p[1]) + " " +
                coordinate_text(rng, p[2]) + (rng->range(0, 7) == 0 ? " # corner" : "") + eol);
            ++vertices;
        }
        record face;
        face.face = true;
        face.cut = n >= 4;
        const int form = rng->range(0, 3);
        std::string line = rng->range(0, 5) == 0 ? "  f" : "f";
        for (int i = 0; i < n; ++i) {
            const int v = vertices - n + i;  // from 0
            std::string number = rng->range(0, 2) == 0 ? std::to_string(v - vertices) : std::to_string(v + 1);
            const char* const tails[] = {"", "/1", "//1", "/2/1"};
            std::string entry = number + tails[form];
            face.entries.push_back(entry);
            // A continued line, with or without a blank before its backslash.
            if (i > 0 && rng->range(0, 9) == 0)
                line += std::string(rng->range(0, 1) ? " " : "") + "\\" + eol + (rng->range(0, 1) ? " " : "");
            else
                line += i > 0 || rng->range(0, 3) ? " " : "\t";
            line += entry;
        }
        if (rng->range(0, 4) == 0) {
            face.entries.back() = "99999";  // names no vertex: copied as it was
            line = line.substr(0, line.rfind(' ') + 1) + "99999";
            face.cut = false;
        }
        if (rng->range(0, 5) == 0) {
            face.comment = "# face " + std::to_string(f);
            line += " " + face.comment;
        }
        face.line_end = (f + 1 == faces && rng->range(0, 3) == 0) ? "" : eol;
        face.bytes = line + face.line_end;
        m.records.push_back(face);
    }
    return m;
}

// Splits a triangle line "f a b c[ # comment]" into its entries and comment.
bool triangle_line(const std::string& line, std::vector<std::string>* entries, std::string* comment)
{
    entries->clear();
    comment->clear();
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != 'f')
        return false;
    ++at;
    for (;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        if (line[at] == '#') {
            *comment = line.substr(at);
            break;
        }
        std::size_t end = line.find_first_of(" \t", at);
        entries->push_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// Walks the output against the model: every record but a face to cut is
// there as it was; a face to cut is n - 2 lines of three of its own entries
// (with the fan rule every face gives n - 2).
void expect_in_place(const obj_model& m, const std::string& out)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < m.records.size(); ++k) {
        const record& r = m.records[k];
        if (!r.cut) {
            ASSERT_EQ(out.substr(at, r.bytes.size()), r.bytes) << "record " << k;
            at += r.bytes.size();
            continue;
        }
        const std::size_t n = r.entries.size();
        for (std::size_t t = 0; t + 2 < n; ++t) {
            const std::string& end = t + 3 < n || r.line_end.empty() ? m.eol : r.line_end;
            std::size_t stop = t + 3 == n && r.line_end.empty() ? out.size() : out.find(end, at);
            ASSERT_NE(stop, std::string::npos);
            std::vector<std::string> entries;
            std::string comment;
            ASSERT_TRUE(triangle_line(out.substr(at, stop - at), &entries, &comment)) << out.substr(at, 40);
            ASSERT_EQ(entries.size(), 3u);
            for (const std::string& e : entries)
                EXPECT_NE(std::find(r.entries.begin(), r.entries.end(), e), r.entries.end()) << e;
            EXPECT_EQ(comment, t == 0 ? r.comment : "");
            at = stop + (t + 3 == n ? r.line_end.size() : end.size());
        }
    }
    EXPECT_EQ(at, out.size());
}

// The triangle file zobrix-import and zobrix make of a model, which is
// written as m.obj in a folder of its own (the importer names a group after
// the model).
std::string raw_of(const std::string& dir, const std::string& text)
{
    std::filesystem::create_directory(dir);
    write_file(dir + "/m.obj", text);
    command_result imported = run_program(dir, ZOBRIX_IMPORT_COMMAND, {"m.obj"});
    EXPECT_EQ(imported.status, 0) << imported.out;
    if (!file_exists(dir + "/m_z.obj"))
        return "(nothing imported)";
    // A model with no face left gives no vertices, which zobrix refuses.
    const int status = run_command(dir, {"m_z"}).status;
    return "status " + std::to_string(status) + "\n" + read_file_if_any(dir + "/m_z.raw");
}

TEST(TriangulateCommand, RandomModelsAreCutInPlaceAsZobrixCutsThem)
{
    Rng rng(test_seed(26));
    const long rounds = test_rounds(60);
    const std::string dir = make_temp_dir();
    for (long round = 0; round < rounds; ++round) {
        // Faces beyond 17 corners only where the dialect's limit is not compared.
        const bool dialect_sized = round % 3 != 0;
        obj_model m = random_obj(&rng, dialect_sized ? 17 : 40);
        const std::string text = m.text();
        write_file(dir + "/m.obj", text);
        // zobrix's own cut is the exact rule's.
        command_result plain = run_triangulate(dir, {"--rule", "exact", "m.obj"});
        ASSERT_EQ(plain.status, 0) << plain.out << text;
        const std::string out = read_file(dir + "/m_tri.obj");
        expect_in_place(m, out);
        ASSERT_FALSE(HasFailure()) << "round " << round << "\n" << text << "\n----\n" << out;

        command_result only = run_triangulate(dir, {"--only-cut", "m.obj", "cut.obj", "--rule=exact"});
        ASSERT_EQ(only.status, 0) << only.out;
        if (dialect_sized) {
            const std::string cut = read_file(dir + "/cut.obj");
            ASSERT_EQ(raw_of(dir + "/a", text), raw_of(dir + "/b", cut)) << "round " << round << "\n"
                                                                           << text << "\n----\n" << cut;
        }
    }
}

// A mesh whose coordinates have at most six decimals, so that the polygon
// file's "%f" text reads them back as they are, written as a standard OBJ:
// a grid of quads (concave where a corner is pulled in), a few big faces,
// and the mesh as the library takes it.
struct mesh {
    std::vector<zobrix::point> vertices;
    std::vector<int> sizes;
    std::vector<int> corners;
    std::vector<std::string> entries;  // each corner's text in the file
    std::string text;
};

mesh grid_mesh(int side, int big_faces, Rng* rng)
{
    mesh m;
    m.text = "# grid\nvt 0 0\nvn 0 0 1\ng grid\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // Multiples of 1/64 are read back as they are.
            float z = static_cast<float>(rng->range(-64, 64)) / 64.0f;
            m.vertices.push_back(zobrix::point{static_cast<float>(i), static_cast<float>(j), z});
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            int a = j * side + i;
            m.sizes.push_back(4);
            m.corners.insert(m.corners.end(), {a, a + 1, a + side + 1, a + side});
        }
    for (int b = 0; b < big_faces; ++b) {
        const int n = 18 + b * 7;
        const int first = static_cast<int>(m.vertices.size());
        for (int i = 0; i < n; ++i) {
            double a = 2 * 3.141592653589793 * i / n;
            double r = i % 3 ? 8.0 : 3.0;
            m.vertices.push_back(zobrix::point{static_cast<float>(std::round(r * std::cos(a) * 64) / 64),
                                               static_cast<float>(std::round(r * std::sin(a) * 64) / 64),
                                               static_cast<float>(b)});
            m.corners.push_back(first + i);
        }
        m.sizes.push_back(n);
    }
    char buf[128];
    for (const zobrix::point& p : m.vertices) {
        std::snprintf(buf, sizeof buf, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
        m.text += buf;
    }
    // Every other face counts back from the last vertex.
    const long long vertices = static_cast<long long>(m.vertices.size());
    std::size_t at = 0;
    for (std::size_t f = 0; f < m.sizes.size(); ++f) {
        m.text += "f";
        for (int i = 0; i < m.sizes[f]; ++i) {
            const long long v = m.corners[at++];
            m.entries.push_back(std::to_string(f % 2 ? v - vertices : v + 1) + "/1/1");
            m.text += " " + m.entries.back();
        }
        m.text += "\n";
    }
    return m;
}

// What the command must write for the mesh, made from the library's cut.
std::string expected_text(const mesh& m, const std::vector<zobrix::triangle>& cut)
{
    std::string s = m.text.substr(0, m.text.find("\nf ") + 1);
    std::vector<std::size_t> face_of(m.corners.size());
    std::vector<std::size_t> start;
    std::size_t at = 0;
    for (std::size_t f = 0; f < m.sizes.size(); ++f) {
        start.push_back(at);
        for (int i = 0; i < m.sizes[f]; ++i)
            face_of[at++] = f;
    }
    auto entry = [&m](int c) { return m.entries[static_cast<std::size_t>(c)]; };
    for (const zobrix::triangle& t : cut)
        s += "f " + entry(t.a) + " " + entry(t.b) + " " + entry(t.c) + "\n";
    return s;
}

TEST(TriangulateCommand, CornersAreCutAsThePolygonFileReadsThemBack)
{
    // The second corner has more digits than the polygon file's "%f" keeps:
    // zobrix cuts the quad at the corners as they read back from that text
    // (1.000000 2.000000 0.000000), and so must this command; at the values
    // as written, the cut would be 1 2 3 and 1 3 4.
    const std::string model = "v 0 -2 0\nv 0.999999762 2.00000024 7.6033956e-08\nv 3 3 0\nv -2 -3 0\n"
                              "g quad\nf 1/1 2/2 3/3 4/4\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/quad.obj", model);
    ASSERT_EQ(run_triangulate(dir, {"quad.obj"}).status, 0);
    const std::string cut = read_file(dir + "/quad_tri.obj");
    EXPECT_EQ(cut.substr(cut.find("f ")), "f 2/2 3/3 4/4\nf 1/1 2/2 4/4\n");
    EXPECT_EQ(raw_of(dir + "/a", model), raw_of(dir + "/b", cut));
}

TEST(TriangulateCommand, BigModelsAreCutAsTheLibraryCutsThemOnAnyNumberOfThreads)
{
    // More vertices than one model of the dialect holds, faces beyond its
    // 17 corners, and text enough for the work to be shared out.
    Rng rng(test_seed(29));
    const mesh m = grid_mesh(183, 4, &rng);
    ASSERT_GT(m.vertices.size(), 32767u);
    const std::string dir = make_temp_dir();
    // A face at the end names no vertex: told with its line, however the
    // text was shared out.
    const std::string bad = "f 1/1/1 2/1/1 99999999/1/1\n";
    write_file(dir + "/grid.obj", m.text + bad);
    const std::vector<zobrix::triangle> cut = zobrix::cut_faces(m.vertices, m.sizes, m.corners, zobrix::cut_rule::exact);
    const std::string expected = expected_text(m, cut) + bad;
    const std::string bad_line = std::to_string(std::count(m.text.begin(), m.text.end(), '\n') + 1);
    for (const char* threads : {"1", "2", "7"}) {
        setenv("ZOBRIX_THREADS", threads, 1);
        command_result r = run_triangulate(dir, {"grid", "--rule", "exact"});
        unsetenv("ZOBRIX_THREADS");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(without_time(r.out), "Read grid.obj: 33603 vertices, 33129 faces.\n"
                                       "Line " + bad_line + ": face names vertex 99999999, but the file has 33603; copied as it was.\n"
                                       "Cut 33128 faces of four or more corners into " +
                                           std::to_string(cut.size()) +
                                           " triangles.\n"
                                           "Wrote grid_tri.obj in T s.\n");
        ASSERT_TRUE(read_file(dir + "/grid_tri.obj") == expected) << "threads " << threads;
    }
    std::size_t fewer = 0;
    for (int n : m.sizes)
        fewer += static_cast<std::size_t>(n - 2);
    EXPECT_EQ(cut.size(), fewer);

    // The default rule: the library's cut too (the text holds the floats
    // exactly), on any number of threads; the big faces are told.
    const std::vector<zobrix::triangle> valid = zobrix::cut_faces(m.vertices, m.sizes, m.corners);
    const std::string valid_expected = expected_text(m, valid) + bad;
    for (const char* threads : {"1", "7"}) {
        setenv("ZOBRIX_THREADS", threads, 1);
        command_result r = run_triangulate(dir, {"grid"});
        unsetenv("ZOBRIX_THREADS");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(without_time(r.out).find("had more than 17 corners"), std::string::npos) << r.out;
        ASSERT_TRUE(read_file(dir + "/grid_tri.obj") == valid_expected) << "threads " << threads;
    }
    EXPECT_EQ(valid.size(), fewer);
}

// The default rule keeps zobrix's triangles where they are a valid cut and
// cuts anew where they are not, each kind told: a quad whose corner just
// off a side the polygon file's six decimals put on it (zobrix's first
// triangle has no area there, but it is judged on the text's floats, where
// it is valid), a pentagon with a
// corner on the side of zobrix's first ear, corners on a line along a
// side (triangles of no area), a bow tie (no rule can cut it validly: the
// rules' cut is kept) and a star of 18 corners.
TEST(TriangulateCommand, TheValidRuleCutsAnewWhereTheRulesFold)
{
    std::string model = "v 0 0 0\nv 1 -0.0000004 0\nv 2 0 0\nv 1 1 0\nf 1 2 3 4\n"
                        "v 0 0 1\nv 2 1 1\nv 4 2 1\nv 2 4 1\nv 2 3 1\nf 5 6 7 8 9\n"
                        "v 0 0 2\nv 1 0 2\nv 2 0 2\nv 3 0 2\nv 3 1 2\nv 0 1 2\nf 10 11 12 13 14 15\n"
                        "v 0 0 3\nv 1 1 3\nv 1 0 3\nv 0 1 3\nf 16 17 18 19\n";
    std::string star = "f";
    for (int i = 0; i < 18; ++i) {
        const double a = 2 * 3.141592653589793 * i / 18, r = i % 2 ? 1.0 : 0.5;
        char buf[64];
        std::snprintf(buf, sizeof buf, "v %.6f %.6f 4\n", r * std::cos(a), r * std::sin(a));
        model += buf;
        star.push_back(' ');
        star.append(std::to_string(20 + i));
    }
    model += star + "\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    command_result valid = run_triangulate(dir, {"m.obj"});
    EXPECT_EQ(valid.status, 0);
    EXPECT_EQ(without_time(valid.out),
              "Read m.obj: 37 vertices, 5 faces.\n"
              "Cut 5 faces of four or more corners into 27 triangles.\n"
              "The rules' cut of 3 faces gave way to the robust cut: 2 folded, 1 had more than 17 corners (the "
              "first on line 11).\n"
              "1 face no rule could cut validly, not being simple in its plane (the first on line 23).\n"
              "Wrote m_tri.obj in T s.\n");
    command_result exact = run_triangulate(dir, {"--rule", "exact", "m.obj", "e.obj"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(without_time(exact.out), "Read m.obj: 37 vertices, 5 faces.\n"
                                       "Cut 5 faces of four or more corners into 27 triangles.\n"
                                       "2 triangles written have no area, their corners being on one line (the "
                                       "first on line 18).\n"
                                       "Wrote e.obj in T s.\n");
    auto faces = [](const std::string& text) {
        std::string f;
        std::size_t at = 0;
        while ((at = text.find("\nf ", at)) != std::string::npos) {
            const std::size_t end = text.find('\n', at + 1);
            f.append(text, at + 1, end - at - 1);
            f.push_back('|');
            at = end;
        }
        return f;
    };
    // The faces as zobrix cuts them, then by the valid rule: the quad and
    // the bow tie the same, the pentagon, the corners on a line and the
    // star cut anew.
    const std::string zobrix_cut = "f 1 2 3|f 1 3 4|f 6 7 8|f 5 6 8|f 5 8 9|f 10 11 12|f 10 12 13|f 10 13 14|"
                                   "f 10 14 15|f 16 17 18|f 16 18 19|f 20 21 22|";
    const std::string valid_cut = "f 1 2 3|f 1 3 4|f 7 8 9|f 9 5 6|f 6 7 9|f 12 13 14|f 14 15 10|f 11 12 14|"
                                  "f 14 10 11|f 16 17 18|f 16 18 19|f 20 21 22|f 22 23 24|f 24 25 26|f 26 27 28|"
                                  "f 28 29 30|f 30 31 32|f 32 33 34|f 34 35 36|f 36 37 20|";
    EXPECT_EQ(faces(read_file(dir + "/e.obj")).substr(0, zobrix_cut.size()), zobrix_cut);
    EXPECT_EQ(faces(read_file(dir + "/m_tri.obj")).substr(0, valid_cut.size()), valid_cut);
}

TEST(TriangulateCommand, LeftoverCornersAreAFanOrLeftOut)
{
    // Face 1: five corners on a line, which the cut cannot take; face 2: a
    // square, cut whole.
    const std::string model = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 0 1 0\nv 4 1 0\n"
                              "f 1/1 2/1 3/1 4/1 5/1\r\nf 1 5 7 6\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/line.obj", model);
    command_result fan = run_triangulate(dir, {"line.obj"});
    EXPECT_EQ(fan.status, 0);
    EXPECT_EQ(read_file(dir + "/line_tri.obj"),
              "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 0 1 0\nv 4 1 0\n"
              "f 1/1 2/1 3/1\r\nf 1/1 3/1 4/1\r\nf 1/1 4/1 5/1\r\nf 1 5 7\nf 1 7 6\n");
    EXPECT_EQ(without_time(fan.out), "Read line.obj: 7 vertices, 2 faces.\n"
                                     "Cut 2 faces of four or more corners into 5 triangles.\n"
                                     "1 face no rule could cut validly, not being simple in its plane (the "
                                     "first on line 8).\n"
                                     "1 face could not be cut to the end: 5 corners left over were written "
                                     "as fans from the first of them (line 8).\n"
                                     "3 triangles written have no area, their corners being on one line (the "
                                     "first on line 8).\n"
                                     "Wrote line_tri.obj in T s.\n");
    command_result only = run_triangulate(dir, {"line.obj", "only.obj", "--only-cut"});
    EXPECT_EQ(only.status, 0);
    EXPECT_EQ(read_file(dir + "/only.obj"),
              "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 0 1 0\nv 4 1 0\nf 1 5 7\nf 1 7 6\n");
    EXPECT_EQ(without_time(only.out), "Read line.obj: 7 vertices, 2 faces.\n"
                                      "Cut 2 faces of four or more corners into 2 triangles.\n"
                                      "1 face no rule could cut validly, not being simple in its plane (the "
                                      "first on line 8).\n"
                                      "1 face could not be cut to the end: 5 corners left over were left "
                                      "out (line 8).\n"
                                      "Wrote only.obj in T s.\n");
    // The exact rule writes the same, without a word on validity.
    command_result exact = run_triangulate(dir, {"line.obj", "exact.obj", "--rule", "exact"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(read_file(dir + "/exact.obj"), read_file(dir + "/line_tri.obj"));
    EXPECT_EQ(without_time(exact.out), "Read line.obj: 7 vertices, 2 faces.\n"
                                       "Cut 2 faces of four or more corners into 5 triangles.\n"
                                       "1 face could not be cut to the end: 5 corners left over were written "
                                       "as fans from the first of them (line 8).\n"
                                       "3 triangles written have no area, their corners being on one line (the "
                                       "first on line 8).\n"
                                       "Wrote exact.obj in T s.\n");
}

TEST(TriangulateCommand, AnEntryEndingInABackslashDoesNotJoinTheNextLine)
{
    // "3/\\" names vertex 3; last on a triangle's line it would carry the
    // next line (a vertex, here) into the face.
    const std::string dir = make_temp_dir();
    write_file(dir + "/bs.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3/\\ 4 # q\nf 1 2 3/\\ 4\nv 5 5 5\n");
    ASSERT_EQ(run_triangulate(dir, {"bs.obj"}).status, 0);
    EXPECT_EQ(read_file(dir + "/bs_tri.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                              "f 1 2 3/\\ # q\nf 1 3/\\ 4\n"
                                              "f 1 2 3/\\ #\nf 1 3/\\ 4\nv 5 5 5\n");
    // Read again, nothing is left to cut and every line stays.
    command_result again = run_triangulate(dir, {"bs_tri.obj", "again.obj"});
    EXPECT_EQ(read_file(dir + "/again.obj"), read_file(dir + "/bs_tri.obj"));
    EXPECT_EQ(without_time(again.out), "Read bs_tri.obj: 5 vertices, 4 faces.\n"
                                       "No face of four or more corners to cut.\n"
                                       "Wrote again.obj in T s.\n");
}

TEST(TriangulateCommand, FacesNamingNoVertexAreCopiedAndTold)
{
    std::string model = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 x 0\n";
    for (int i = 0; i < 22; ++i)
        model += "f 1 2 3 " + std::to_string(9 + i) + "\n";
    model += "f 1 2 0 4\nf 1 2 5 4\nf 1 2 -9 4\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/bad.obj", model);
    command_result r = run_triangulate(dir, {"bad.obj"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/bad_tri.obj"), model);
    std::string told = "Read bad.obj: 5 vertices, 25 faces.\n";
    for (int i = 0; i < 20; ++i)
        told += "Line " + std::to_string(6 + i) + ": face names vertex " + std::to_string(9 + i) +
                ", but the file has 5; copied as it was.\n";
    told += "5 more faces like these.\nNo face of four or more corners to cut.\nWrote bad_tri.obj in T s.\n";
    EXPECT_EQ(without_time(r.out), told);
    // The three kinds of fault, each told.
    write_file(dir + "/kinds.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 x 0\n"
                                   "f 1 2 0 4\nf 1 2 5 4\nf 1 2 -9 4\n");
    r = run_triangulate(dir, {"kinds.obj"});
    EXPECT_EQ(without_time(r.out), "Read kinds.obj: 5 vertices, 3 faces.\n"
                                   "Line 6: face entry '0' names no vertex; copied as it was.\n"
                                   "Line 7: face uses vertex 5, which could not be read; copied as it was.\n"
                                   "Line 8: face entry '-9' names no vertex; copied as it was.\n"
                                   "No face of four or more corners to cut.\n"
                                   "Wrote kinds_tri.obj in T s.\n");
}

TEST(TriangulateCommand, CommandLine)
{
    const std::string dir = make_temp_dir();
    const std::string model = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    const std::string cut = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n";
    write_file(dir + "/sq.OBJ", model);
    write_file(dir + "/two.v2.obj", model);

    struct row {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* file;      // the file written, or nullptr
        const char* out_start;  // what standard output starts with, standard error on a failure
    };
    const row rows[] = {
        {"the default name drops .obj whatever its case", {"sq.OBJ"}, 0, "sq_tri.obj", "Read sq.OBJ"},
        {"a dot before .obj stays", {"two.v2.obj"}, 0, "two.v2_tri.obj", "Read two.v2.obj"},
        {".obj added when only that exists", {"two.v2"}, 1, nullptr, "Cannot open model file two.v2: No such"},
        {"a name of one's own", {"sq.OBJ", "out.txt"}, 0, "out.txt", "Read sq.OBJ"},
        {"no model", {}, 1, nullptr,
         "Usage:  zobrix-triangulate [--only-cut] [--strict] [--rule valid|exact|robust|delaunay] model.obj [out.obj|out.glb|out.gltf]\n"},
        {"a rule by name", {"--rule", "robust", "sq.OBJ", "r.obj"}, 0, nullptr, "Read sq.OBJ"},
        {"a rule with =", {"--rule=delaunay", "sq.OBJ", "d.obj"}, 0, nullptr, "Read sq.OBJ"},
        {"an unknown rule", {"--rule", "fast", "sq.OBJ"}, 1, nullptr, ""},
        {"a rule without its name", {"sq.OBJ", "--rule"}, 1, nullptr, ""},
        {"a rule with = and no name", {"--rule=", "sq.OBJ"}, 1, nullptr, ""},
        {"three names", {"a", "b", "c"}, 1, nullptr, "Usage:"},
        {"a folder", {"."}, 1, nullptr, "Cannot open model file .: Is a directory"},
        {"the model itself", {"sq.OBJ", "./sq.OBJ"}, 1, nullptr, "Will not write ./sq.OBJ: it is the model file"},
        {"an output that cannot be made", {"sq.OBJ", "no/such/x.obj"}, 1, nullptr,
         "Cannot open output file no/such/x.obj: No such file or directory\n"},
    };
    for (const row& r : rows) {
        command_result got = run_triangulate(dir, r.args);
        EXPECT_EQ(got.status, r.status) << r.what << "\n" << got.out;
        // A failure is told on standard error alone.
        const std::string& told = r.status == 0 ? got.out : got.err;
        EXPECT_EQ(told.substr(0, std::string(r.out_start).size()), r.out_start) << r.what << "\n" << told;
        if (r.status != 0) {
            EXPECT_EQ(got.out, "") << r.what;
        }
        if (r.file) {
            EXPECT_EQ(read_file(dir + "/" + r.file), cut) << r.what;
            std::filesystem::remove(dir + "/" + r.file);
        }
    }
    EXPECT_EQ(read_file(dir + "/sq.OBJ"), model);
    // The robust cut starts at the second corner and takes the ear after;
    // the Delaunay cut takes the smallest circle first, the first corner's
    // where all four are one.
    EXPECT_EQ(read_file(dir + "/r.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 3 4 1\n");
    EXPECT_EQ(read_file(dir + "/d.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 4 1 2\nf 4 2 3\n");

    // A rule's name that is wrong or missing is told on standard error.
    EXPECT_EQ(run_triangulate(dir, {"--rule", "fast", "sq.OBJ"}).err,
              "Unknown rule fast: the rules are valid, exact, robust and delaunay\n");
    for (const char* missing : {"--rule", "--rule="})
        EXPECT_EQ(run_triangulate(dir, {"sq.OBJ", missing}).err,
                  "--rule needs a name: valid, exact, robust or delaunay\n")
            << missing;

    // Standard output: the same bytes, the summary on standard error.
    command_result piped = run_triangulate(dir, {"sq.OBJ", "-"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, cut);
    EXPECT_EQ(without_time(piped.err), "Read sq.OBJ: 4 vertices, 1 face.\n"
                                       "Cut 1 face of four or more corners into 2 triangles.\n"
                                       "Wrote the model to standard output in T s.\n");
}

TEST(TriangulateCommand, AFailedWriteKeepsTheEarlierFile)
{
    Rng rng(test_seed(30));
    const std::string dir = make_temp_dir();
    write_file(dir + "/grid.obj", grid_mesh(60, 0, &rng).text);
    write_file(dir + "/grid_tri.obj", "earlier\n");
    // The file may grow to 64 KiB: a write past it fails, with the signal
    // such a write raises left at its default.
    run_limits limits{};
    limits.file_size = 1 << 16;
    limits.size_signal_default = true;
    command_result r = run_program_limited(dir, ZOBRIX_TRIANGULATE_COMMAND, {"grid.obj"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_time(r.out), "Read grid.obj: 3600 vertices, 3481 faces.\n"
                                   "Cut 3481 faces of four or more corners into 6962 triangles.\n");
    EXPECT_EQ(r.err, "Error writing grid_tri.obj\n");
    EXPECT_EQ(read_file(dir + "/grid_tri.obj"), "earlier\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST(CutFaces, TheLibrarysMeshCutAndItsRefusals)
{
    Rng rng(test_seed(31));
    const mesh m = grid_mesh(12, 2, &rng);
    // Face by face, as cut_polygon cuts each by the same rule, numbered into
    // the corners.
    for (zobrix::cut_rule rule : {zobrix::cut_rule::exact, zobrix::cut_rule::valid, zobrix::cut_rule::robust,
                                  zobrix::cut_rule::delaunay}) {
        const std::vector<zobrix::triangle> cut = zobrix::cut_faces(m.vertices, m.sizes, m.corners, rule);
        std::vector<zobrix::triangle> expected;
        std::size_t at = 0;
        for (int n : m.sizes) {
            std::vector<zobrix::point> face;
            for (int i = 0; i < n; ++i)
                face.push_back(m.vertices[static_cast<std::size_t>(m.corners[at + static_cast<std::size_t>(i)])]);
            for (zobrix::triangle t : zobrix::cut_polygon(face, {}, rule)) {
                const int base = static_cast<int>(at);
                expected.push_back(zobrix::triangle{base + t.a, base + t.b, base + t.c});
            }
            at += static_cast<std::size_t>(n);
        }
        ASSERT_EQ(cut.size(), expected.size());
        for (std::size_t i = 0; i < cut.size(); ++i)
            EXPECT_TRUE(cut[i].a == expected[i].a && cut[i].b == expected[i].b && cut[i].c == expected[i].c) << i;
    }
    // The form without a rule takes the valid one.
    const std::vector<zobrix::triangle> plain = zobrix::cut_faces(m.vertices, m.sizes, m.corners);
    const std::vector<zobrix::triangle> valid = zobrix::cut_faces(m.vertices, m.sizes, m.corners, zobrix::cut_rule::valid);
    ASSERT_EQ(plain.size(), valid.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(plain[i].a == valid[i].a && plain[i].b == valid[i].b && plain[i].c == valid[i].c) << i;

    // The fan rule as an option: on a line nothing is cut.
    const std::vector<zobrix::point> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}};
    const std::vector<int> sizes = {4, 3};
    const std::vector<int> corners = {0, 1, 2, 3, 0, 1, 4};
    EXPECT_EQ(zobrix::cut_faces(line, sizes, corners, false).size(), 1u);
    const std::vector<zobrix::triangle> fan = zobrix::cut_faces(line, sizes, corners, true);
    ASSERT_EQ(fan.size(), 3u);
    EXPECT_TRUE(fan[0].a == 0 && fan[0].b == 1 && fan[0].c == 2);
    EXPECT_TRUE(fan[1].a == 0 && fan[1].b == 2 && fan[1].c == 3);
    EXPECT_TRUE(fan[2].a == 4 && fan[2].b == 5 && fan[2].c == 6);

    struct bad {
        std::vector<int> sizes;
        std::vector<int> corners;
        const char* message;
    };
    const bad rows[] = {
        {{4, -1}, {0, 1, 2, 3}, "face 1 has -1 corners"},
        {{4, 4}, {0, 1, 2, 3}, "the face sizes add up to 8 or more corners, but 4 corners are given"},
        {{3}, {0, 1, 2, 3}, "the face sizes add up to 3 corners, but 4 corners are given"},
        {{4}, {0, 1, 2, 5}, "corner 3 names vertex 5, but there are 5 vertices"},
        {{4}, {0, -1, 2, 3}, "corner 1 names vertex -1, but there are 5 vertices"},
    };
    for (const bad& b : rows) {
        try {
            zobrix::cut_faces(line, b.sizes, b.corners);
            ADD_FAILURE() << b.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
    EXPECT_TRUE(zobrix::cut_faces(line, {}, {}).empty());
}

TEST(CutFaces, CornersThatAreNotFiniteMakeNoEar)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, inf, -inf}) {
        std::vector<zobrix::point> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, bad}};
        EXPECT_TRUE(zobrix::cut_polygon(quad).empty()) << bad;
        std::vector<zobrix::point> tri = {{0, 0, 0}, {bad, 0, 0}, {1, 1, 0}};
        ASSERT_EQ(zobrix::cut_polygon(tri).size(), 1u) << bad;
        EXPECT_EQ(zobrix::cut_faces(quad, std::vector<int>{4}, std::vector<int>{0, 1, 2, 3}).size(), 2u) << bad;
    }
}

}  // namespace
