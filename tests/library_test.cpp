// The library's face: the public header alone (it comes first, so that it
// compiles on its own), the cutter against the command's triangle stage,
// polygons beyond the files' 17 corners, and the caller's floating-point
// environment.
#include <zobrix/zobrix.h>

#include "command_helpers.h"
#include "geometry_test_support.h"
#include "text/corner_text.h"
#include "platform/temp_list.h"
#include "text/float_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

using geomtest::Rng;
using geomtest::Shape;

std::vector<zobrix::point> points_of(const std::vector<Vector>& poly)
{
    std::vector<zobrix::point> p;
    for (const Vector& v : poly)
        p.push_back(zobrix::point{v.x, v.y, v.z});
    return p;
}

std::string corner_text(const Vector& v)
{
    char buf[corner_text_max];
    return std::string(buf, write_corner(buf, &v));
}

// The triangle file the command writes for these polygons, one section.
std::string command_triangles(const std::vector<std::vector<Vector>>& polygons)
{
    std::string pol = "g\n";
    for (const std::vector<Vector>& p : polygons) {
        pol += std::to_string(p.size());
        pol += ' ';
        for (const Vector& v : p)
            pol += corner_text(v);
        pol += '\n';
    }
    return run_triangle_stage(pol).raw;
}

TEST(Library, CutsAsTheCommandCuts)
{
    Rng rng(geomtest::test_seed(21));
    std::vector<std::vector<Vector>> polygons;
    for (int k = 0; k < 300; ++k) {
        const Shape shapes[] = {Shape::convex, Shape::star, Shape::random_simple};
        const int n = rng.range(3, 17);
        const geomtest::Frame f = geomtest::random_frame(rng, 100.0, rng.uniform(0.01, 50.0));
        polygons.push_back(geomtest::embed(geomtest::make_polygon2(rng, shapes[k % 3], n), f));
    }
    // The command cuts the values the polygon file's text reads back as.
    for (std::vector<Vector>& p : polygons)
        for (Vector& v : p) {
            const std::string text = corner_text(v);
            const char* at = text.data();
            const char* end = at + text.size();
            for (float* c : {&v.x, &v.y, &v.z})
                at += read_float(at, end, c);
        }
    // Degenerate ones too: corners on a line, and a repeated corner.
    polygons.push_back({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    polygons.push_back({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

    std::string raw = "g\n";
    for (const std::vector<Vector>& p : polygons) {
        const std::vector<zobrix::point> corners = points_of(p);
        for (const zobrix::triangle& t : zobrix::cut_polygon(corners))
            raw += corner_text(p[t.a]) + corner_text(p[t.b]) + corner_text(p[t.c]) + "\n";
    }
    EXPECT_EQ(raw, command_triangles(polygons));
}

TEST(Library, CutsPolygonsOfAnySize)
{
    // A notched circle of 200 corners: simple, so n - 2 triangles whose
    // areas add up to the polygon's.
    std::vector<zobrix::point> corners;
    std::vector<Vector> poly;
    for (int i = 0; i < 200; ++i) {
        const double a = 6.283185307179586 * i / 200;
        const double r = i % 2 ? 60.0 : 100.0;
        corners.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f});
        poly.push_back(Vector{corners.back().x, corners.back().y, 0.0f});
    }
    const std::vector<zobrix::triangle> cut = zobrix::cut_polygon(corners);
    ASSERT_EQ(cut.size(), 198u);
    double area = 0;
    for (const zobrix::triangle& t : cut) {
        EXPECT_TRUE(t.a < t.b && t.b < t.c) << "corners in the polygon's order";
        area += geomtest::norm(geomtest::tri_vector_area(poly[t.a], poly[t.b], poly[t.c]));
    }
    EXPECT_NEAR(area, geomtest::norm(geomtest::poly_vector_area(poly)), 1e-6 * area);
    // Fewer than three corners: nothing to cut.
    for (std::size_t few : {0u, 1u, 2u}) {
        EXPECT_TRUE(zobrix::cut_polygon(std::span<const zobrix::point>(corners.data(), few)).empty()) << few;
    }
}

TEST(Library, InsidePolygon)
{
    const std::vector<zobrix::point> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    EXPECT_TRUE(zobrix::inside_polygon(square, {1, 1, 0}));
    EXPECT_FALSE(zobrix::inside_polygon(square, {3, 1, 0}));
    EXPECT_FALSE(zobrix::inside_polygon(square, {1, 1, 5}));
    EXPECT_STREQ(zobrix::version(), ZOBRIX_VERSION);
}

TEST(Library, RoundsAsThePolygonFileRounds)
{
    const struct {
        float given;
        float rounded;
    } cases[] = {
        {0.1234567f, 0.123457f},   // seven decimals: the sixth rounded
        {2.0000004f, 2.0f},
        {-0.0000004f, -0.0f},      // the sign kept, as "%f" writes "-0.000000"
        {1.5f, 1.5f},              // a short text reads back as itself
        {0.1f, 0.1f},
        {123456.789f, 123456.789f},  // spacing above a millionth: unchanged
        {3.4e38f, 3.4e38f},
        {1e-30f, 0.0f},
        {INFINITY, INFINITY},
        {-INFINITY, -INFINITY},
    };
    for (const auto& c : cases) {
        const float r = zobrix::round_as_polygon_file(c.given);
        EXPECT_EQ(r, c.rounded) << c.given;
        EXPECT_EQ(std::signbit(r), std::signbit(c.rounded)) << c.given;
    }
    EXPECT_TRUE(std::isnan(zobrix::round_as_polygon_file(NAN)));
}

// A loader's floats: each coordinate the float nearest its text.
std::vector<zobrix::point> vertices_read(const std::string& model, std::vector<int>* sizes, std::vector<int>* corners)
{
    std::vector<zobrix::point> v;
    std::istringstream lines(model);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, w[3];
        words >> key;
        if (key == "v") {
            words >> w[0] >> w[1] >> w[2];
            v.push_back({std::strtof(w[0].c_str(), nullptr), std::strtof(w[1].c_str(), nullptr),
                         std::strtof(w[2].c_str(), nullptr)});
        } else if (key == "f") {
            int n = 0;
            for (std::string e; words >> e; ++n)
                corners->push_back(std::atoi(e.c_str()) - 1);
            sizes->push_back(n);
        }
    }
    return v;
}

// Each triangle of a triangulated model's "f" lines, as its vertex numbers.
std::vector<std::vector<int>> face_lines(const std::string& text)
{
    std::vector<std::vector<int>> faces;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key != "f")
            continue;
        faces.emplace_back();
        for (std::string e; words >> e;)
            faces.back().push_back(std::atoi(e.c_str()) - 1);
    }
    return faces;
}

// Coordinates of seven decimals, which the polygon file's "%f" rounds to
// six: the notched square's rules' cut on the rounded corners is not the
// one on the floats read, and both are valid, so valid keeps each its own.
// The quad cuts the same either way.
const char* const seven_decimals =
    "v 0.0000008 0.0000002 0\n"
    "v 2.0000001 0.0000002 0\n"
    "v 2.0000004 2.0000008 0\n"
    "v 1.0000004 1.0000000 0\n"
    "v 0.0000003 2.0000006 0\n"
    "v 5.1234567 0.5 1\n"
    "f 1 2 3 4 5\n"
    "f 2 6 3 4\n";

TEST(Library, CutFacesAsCommandCutsAsZobrixTriangulate)
{
    std::vector<int> sizes, corners;
    const std::vector<zobrix::point> v = vertices_read(seven_decimals, &sizes, &corners);
    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", seven_decimals);
    const struct {
        zobrix::cut_rule rule;
        bool rounding_matters;
    } rules[] = {{zobrix::cut_rule::exact, true},
                 {zobrix::cut_rule::valid, true},
                 {zobrix::cut_rule::robust, false},
                 {zobrix::cut_rule::delaunay, false}};
    for (const auto& r : rules) {
        const std::string out = dir + "/m_tri.obj";
        ASSERT_EQ(zobrix::triangulate_obj(dir + "/m.obj", out, nullptr, false, r.rule), 0);
        const std::vector<std::vector<int>> command = face_lines(read_file(out));
        auto cut = [&](bool as_command) {
            zobrix::cut_options o;
            o.rule = r.rule;
            o.as_command = as_command;
            std::vector<std::vector<int>> faces;
            for (const zobrix::triangle& t : zobrix::cut_faces(v, sizes, corners, o))
                faces.push_back({corners[static_cast<std::size_t>(t.a)], corners[static_cast<std::size_t>(t.b)],
                                 corners[static_cast<std::size_t>(t.c)]});
            return faces;
        };
        EXPECT_EQ(cut(true), command) << static_cast<int>(r.rule);
        // The forms without options cut the floats as given.
        const std::vector<std::vector<int>> given = cut(false);
        EXPECT_EQ(given.size(), command.size());
        EXPECT_EQ(given != command, r.rounding_matters) << static_cast<int>(r.rule);
        // Only the notched square differs: its three triangles come first.
        EXPECT_TRUE(std::equal(given.begin() + 3, given.end(), command.begin() + 3, command.end()))
            << static_cast<int>(r.rule);
    }
}

TEST(Library, AStoppedCutOrRunGivesNothingAndReplacesNothing)
{
    std::vector<int> sizes, corners;
    const std::vector<zobrix::point> v = vertices_read(seven_decimals, &sizes, &corners);
    std::atomic<bool> stop{false};
    zobrix::cut_options o;
    o.stop = &stop;
    EXPECT_EQ(zobrix::cut_faces(v, sizes, corners, o).size(), 5u);
    stop = true;
    EXPECT_TRUE(zobrix::cut_faces(v, sizes, corners, o).empty());

    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", seven_decimals);
    write_file(dir + "/m_tri.obj", "earlier\n");
    EXPECT_EQ(zobrix::triangulate_obj(dir + "/m.obj", "", nullptr, false, zobrix::cut_rule::valid, &stop), 1);
    EXPECT_EQ(read_file(dir + "/m_tri.obj"), "earlier\n");
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"m.obj", "m_tri.obj"}));
    stop = false;
    EXPECT_EQ(zobrix::triangulate_obj(dir + "/m.obj", "", nullptr, false, zobrix::cut_rule::valid, &stop), 0);
    EXPECT_NE(read_file(dir + "/m_tri.obj"), "earlier\n");

    // The command's run: the earlier triangle file kept, no polygon file
    // where there was none, and nothing told.
    const std::string z = make_temp_dir();
    write_file(z + "/c.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng box\nf 1/ 2/ 3/ 4/\n");
    write_file(z + "/c.raw", "earlier\n");
    std::string told;
    stop = true;
    {
        std::FILE* con = std::tmpfile();
        ASSERT_NE(con, nullptr);
        EXPECT_EQ(zobrix::convert(z + "/c.obj", "", con, &stop), 1);
        std::rewind(con);
        for (int ch; (ch = std::fgetc(con)) != EOF;)
            told += static_cast<char>(ch);
        std::fclose(con);
    }
    EXPECT_EQ(told.find("Error"), std::string::npos) << told;
    EXPECT_EQ(read_file(z + "/c.raw"), "earlier\n");
    left.clear();
    for (const auto& e : std::filesystem::directory_iterator(z))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"c.obj", "c.raw"}));
    stop = false;
    EXPECT_EQ(zobrix::convert(z + "/c.obj", "", nullptr, &stop), 0);
    EXPECT_NE(read_file(z + "/c.raw"), "earlier\n");
}

// A comb of `teeth` teeth (4 teeth + 2 corners), tall and short in turn:
// the exact rule's cut takes time of the order of n^2, some seconds for
// 20,000 corners.
std::vector<zobrix::point> comb(int teeth)
{
    std::vector<zobrix::point> p{{0.0f, -100.0f, 0.0f}, {1000.0f, -100.0f, 0.0f}};
    const double w = 1000.0 / teeth;
    for (int k = teeth - 1; k >= 0; --k) {
        const double x = k * w, h = 500.0 + 40.0 * (k * 7 % 13);
        for (const double dx : {0.97, 0.65, 0.35, 0.03})
            p.push_back({static_cast<float>(x + w * dx), dx == 0.97 || dx == 0.03 ? 0.0f : static_cast<float>(h),
                         0.0f});
    }
    return p;
}

std::vector<int> face_of_all(std::size_t n)
{
    std::vector<int> c(n);
    for (std::size_t i = 0; i < n; ++i)
        c[i] = static_cast<int>(i);
    return c;
}

std::string model_of(const std::vector<zobrix::point>& p)
{
    std::string text;
    char line[96];
    for (const zobrix::point& v : p) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.x, v.y, v.z);
        text += line;
    }
    text += "f";
    for (std::size_t i = 1; i <= p.size(); ++i) {
        text += ' ';
        text += std::to_string(i);
    }
    return text + "\n";
}

// One polygon of 20,000 corners is one block and one chunk: its exact cut
// must see the flag between ears, and the call give nothing.
TEST(Library, AFlagSetDuringOneLargeExactCutStopsItPartWay)
{
    const std::vector<zobrix::point> p = comb(4999);
    const std::vector<int> sizes{static_cast<int>(p.size())};
    const std::vector<int> corners = face_of_all(p.size());
    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model_of(p));
    write_file(dir + "/m_tri.obj", "earlier\n");
    const struct {
        const char* call;
        int (*run)(const std::vector<zobrix::point>&, const std::vector<int>&, const std::vector<int>&,
                   const std::string&, const std::atomic<bool>*);
    } calls[] = {
        {"cut_polygon",
         [](const std::vector<zobrix::point>& v, const std::vector<int>&, const std::vector<int>&, const std::string&,
            const std::atomic<bool>* stop) {
             return static_cast<int>(zobrix::cut_polygon(v, {}, zobrix::cut_rule::exact, stop).size());
         }},
        {"cut_faces",
         [](const std::vector<zobrix::point>& v, const std::vector<int>& s, const std::vector<int>& c,
            const std::string&, const std::atomic<bool>* stop) {
             zobrix::cut_options o;
             o.rule = zobrix::cut_rule::exact;
             o.stop = stop;
             return static_cast<int>(zobrix::cut_faces(v, s, c, o).size());
         }},
        {"triangulate_obj",
         [](const std::vector<zobrix::point>&, const std::vector<int>&, const std::vector<int>&, const std::string& d,
            const std::atomic<bool>* stop) {
             const int status =
                 zobrix::triangulate_obj(d + "/m.obj", "", nullptr, false, zobrix::cut_rule::exact, stop);
             return status == 1 && read_file(d + "/m_tri.obj") == "earlier\n" ? 0 : -1;
         }},
    };
    for (const auto& c : calls) {
        std::atomic<bool> stop{false};
        std::thread setter([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        const int got = c.run(p, sizes, corners, dir, &stop);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        setter.join();
        EXPECT_EQ(got, 0) << c.call << ": nothing given, nothing replaced";
        // Cut to the end it takes seconds; stopped, an ear's time after the
        // flag (well under a millisecond), with room for a loaded machine.
        EXPECT_LT(seconds, 1.5) << c.call;
    }
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"m.obj", "m_tri.obj"}));

    // A flag never set cuts as no flag does, bit for bit: a smaller comb,
    // large enough for the whole-polygon cutter.
    const std::vector<zobrix::point> q = comb(500);
    const std::vector<int> q_sizes{static_cast<int>(q.size())};
    const std::vector<int> q_corners = face_of_all(q.size());
    std::atomic<bool> never{false};
    auto same = [](const std::vector<zobrix::triangle>& a, const std::vector<zobrix::triangle>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.a == y.a && x.b == y.b && x.c == y.c;
               });
    };
    const std::vector<zobrix::triangle> alone = zobrix::cut_polygon(q);
    EXPECT_EQ(alone.size(), q.size() - 2);
    EXPECT_TRUE(same(zobrix::cut_polygon(q, {}, zobrix::cut_rule::exact, &never), alone));
    zobrix::cut_options o;
    o.rule = zobrix::cut_rule::exact;
    const std::vector<zobrix::triangle> faces = zobrix::cut_faces(q, q_sizes, q_corners, o);
    EXPECT_TRUE(same(faces, alone));
    o.stop = &never;
    EXPECT_TRUE(same(zobrix::cut_faces(q, q_sizes, q_corners, o), faces));
}

// A star whose corners lie at random distances from its middle: every ear
// is searched among many bending corners, so the robust cut of a large one
// takes seconds.
std::vector<zobrix::point> random_star(int n, std::uint64_t seed)
{
    Rng rng(seed);
    std::vector<zobrix::point> p;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n, r = rng.uniform(0.5, 1.5);
        p.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f});
    }
    return p;
}

// The robust cut and the Delaunay cut, reached from each call (the valid rule
// sends a face of more than a few corners to the robust cut), stop within
// an ear's time of the flag, giving nothing.
TEST(Library, AFlagSetDuringOneLargeRobustCutStopsItPartWay)
{
    const std::vector<zobrix::point> p = random_star(200000, geomtest::test_seed(23));
    const std::vector<int> sizes{static_cast<int>(p.size())};
    const std::vector<int> corners = face_of_all(p.size());
    const std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model_of(p));
    write_file(dir + "/m_tri.obj", "earlier\n");
    enum class call { cut_polygon, cut_faces, triangulate_obj };
    const struct {
        call how;
        zobrix::cut_rule rule;
    } rows[] = {
        {call::cut_polygon, zobrix::cut_rule::robust},      {call::cut_polygon, zobrix::cut_rule::delaunay},
        {call::cut_polygon, zobrix::cut_rule::valid},       {call::cut_faces, zobrix::cut_rule::robust},
        {call::cut_faces, zobrix::cut_rule::delaunay},      {call::cut_faces, zobrix::cut_rule::valid},
        {call::triangulate_obj, zobrix::cut_rule::robust},  {call::triangulate_obj, zobrix::cut_rule::delaunay},
        {call::triangulate_obj, zobrix::cut_rule::valid},
    };
    auto run = [&](call how, zobrix::cut_rule rule, const std::atomic<bool>* stop) {
        if (how == call::cut_polygon)
            return static_cast<int>(zobrix::cut_polygon(p, {}, rule, stop).size());
        if (how == call::cut_faces) {
            zobrix::cut_options o;
            o.rule = rule;
            o.stop = stop;
            return static_cast<int>(zobrix::cut_faces(p, sizes, corners, o).size());
        }
        const int status = zobrix::triangulate_obj(dir + "/m.obj", "", nullptr, false, rule, stop);
        return status == 1 && read_file(dir + "/m_tri.obj") == "earlier\n" ? 0 : -1;
    };
    for (const auto& row : rows) {
        const int n = static_cast<int>(&row - rows);
        std::atomic<bool> stop{false};
        std::thread setter([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        const int got = run(row.how, row.rule, &stop);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        setter.join();
        EXPECT_EQ(got, 0) << "row " << n << ": nothing given, nothing replaced";
        // Cut to the end it takes seconds; stopped, an ear's time after the
        // flag, with room for a loaded machine.
        EXPECT_LT(seconds, 1.5) << "row " << n;
    }
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"m.obj", "m_tri.obj"}));

    // A flag never set cuts as no flag does, bit for bit, the Delaunay flips
    // included: a smaller star, with a hole for the polygon's own path.
    const std::vector<zobrix::point> q = random_star(3000, geomtest::test_seed(24));
    const std::vector<int> q_sizes{static_cast<int>(q.size())};
    const std::vector<int> q_corners = face_of_all(q.size());
    std::vector<zobrix::point> holed = q;
    for (int i = 0; i < 40; ++i) {
        const double a = -6.283185307179586 * i / 40;
        holed.push_back({static_cast<float>(0.25 * std::cos(a)), static_cast<float>(0.25 * std::sin(a)), 0.0f});
    }
    const std::vector<int> hole{static_cast<int>(q.size())};
    std::atomic<bool> never{false};
    auto same = [](const std::vector<zobrix::triangle>& a, const std::vector<zobrix::triangle>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.a == y.a && x.b == y.b && x.c == y.c;
               });
    };
    for (zobrix::cut_rule rule : {zobrix::cut_rule::robust, zobrix::cut_rule::delaunay, zobrix::cut_rule::valid}) {
        const int r = static_cast<int>(rule);
        const std::vector<zobrix::triangle> alone = zobrix::cut_polygon(q, {}, rule);
        EXPECT_EQ(alone.size(), q.size() - 2) << r;
        EXPECT_TRUE(same(zobrix::cut_polygon(q, {}, rule, &never), alone)) << r;
        const std::vector<zobrix::triangle> with_hole = zobrix::cut_polygon(holed, hole, rule);
        EXPECT_EQ(with_hole.size(), holed.size()) << r;
        EXPECT_TRUE(same(zobrix::cut_polygon(holed, hole, rule, &never), with_hole)) << r;
        zobrix::cut_options o;
        o.rule = rule;
        const std::vector<zobrix::triangle> faces = zobrix::cut_faces(q, q_sizes, q_corners, o);
        EXPECT_TRUE(same(faces, alone)) << r;
        o.stop = &never;
        EXPECT_TRUE(same(zobrix::cut_faces(q, q_sizes, q_corners, o), faces)) << r;
    }
}

// Corners close to a plane and a line, where which way a sum rounds decides
// what is cut, and the same far below one: rounded upward, or with
// subnormals flushed, the arithmetic would cut otherwise.
TEST(Library, TheCallersEnvironmentChangesNothingAndIsKept)
{
    Rng rng(geomtest::test_seed(22));
    std::vector<std::vector<zobrix::point>> polygons;
    for (int k = 0; k < 3000; ++k) {
        std::vector<zobrix::point> p;
        for (int i = 0, n = 4 + k % 8; i < n; ++i) {
            const float x = static_cast<float>(rng.range(-8, 8)), y = static_cast<float>(rng.range(-8, 8));
            p.push_back({x * 0.1f + 1e-7f * static_cast<float>(rng.range(-8, 8)), y * 0.1f,
                         x * 0.3f + y * 0.7f + 3e-8f * static_cast<float>(rng.range(-8, 8))});
        }
        polygons.push_back(p);
        // The same at a scale where the cross products are subnormal floats,
        // which flushing to zero would lose.
        for (zobrix::point& c : p)
            c = {std::ldexp(c.x, -62), std::ldexp(c.y, -62), std::ldexp(c.z, -62)};
        polygons.push_back(p);
    }
    std::vector<std::vector<zobrix::triangle>> plain;
    for (const auto& p : polygons)
        plain.push_back(zobrix::cut_polygon(p));
    // The same polygons as one mesh, big enough to be cut on every core:
    // each thread starts with the caller's environment and must leave it.
    std::vector<zobrix::point> vertices;
    std::vector<int> sizes;
    std::vector<int> corners;
    for (const auto& p : polygons) {
        sizes.push_back(static_cast<int>(p.size()));
        for (const zobrix::point& c : p) {
            corners.push_back(static_cast<int>(vertices.size()));
            vertices.push_back(c);
        }
    }
    std::vector<zobrix::triangle> mesh_plain;
    int base = 0;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        for (const zobrix::triangle& t : plain[k])
            mesh_plain.push_back({base + t.a, base + t.b, base + t.c});
        base += sizes[k];
    }

    // The valid rule, and the robust cut it falls back on, must not hang on
    // the environment either.
    const std::vector<zobrix::triangle> valid_plain = zobrix::cut_faces(vertices, sizes, corners, false);

    std::fesetround(FE_UPWARD);
#if defined(__SSE__)
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush to zero, denormals are zero
    const unsigned callers = _mm_getcsr();
#endif
    std::vector<std::vector<zobrix::triangle>> odd;
    for (const auto& p : polygons)
        odd.push_back(zobrix::cut_polygon(p));
    const std::vector<zobrix::triangle> mesh_odd =
        zobrix::cut_faces(vertices, sizes, corners, zobrix::cut_rule::exact, false);
    const std::vector<zobrix::triangle> valid_odd = zobrix::cut_faces(vertices, sizes, corners, false);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
#if defined(__SSE__)
    EXPECT_EQ(_mm_getcsr(), callers);
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
    std::fesetround(FE_TONEAREST);
    ASSERT_EQ(valid_odd.size(), valid_plain.size());
    for (std::size_t i = 0; i < valid_odd.size(); ++i)
        ASSERT_TRUE(valid_odd[i].a == valid_plain[i].a && valid_odd[i].b == valid_plain[i].b &&
                    valid_odd[i].c == valid_plain[i].c)
            << i;
    ASSERT_EQ(mesh_odd.size(), mesh_plain.size());
    for (std::size_t i = 0; i < mesh_odd.size(); ++i)
        ASSERT_TRUE(mesh_odd[i].a == mesh_plain[i].a && mesh_odd[i].b == mesh_plain[i].b &&
                    mesh_odd[i].c == mesh_plain[i].c)
            << i;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        ASSERT_EQ(odd[k].size(), plain[k].size()) << k;
        for (std::size_t i = 0; i < odd[k].size(); ++i)
            EXPECT_TRUE(odd[k][i].a == plain[k][i].a && odd[k][i].b == plain[k][i].b &&
                        odd[k][i].c == plain[k][i].c)
                << k;
    }
}

}  // namespace

#if !defined(_WIN32)
namespace {

// The command's run from a program: the same files, console text and status
// as the command given the same words.
TEST(Library, ConvertIsTheCommandsRun)
{
    const std::string model = read_file(std::string(ZOBRIX_SOURCE_DIR) + "/examples/house.obj");
    ASSERT_FALSE(model.empty());
    struct row {
        std::string triangle_file;
        std::string raw;
    };
    for (const row& r : {row{"", "house.raw"}, row{"tris", "tris.raw"}, row{"none/tris.raw", ""}}) {
        const std::string by_command = make_temp_dir();
        const std::string by_library = make_temp_dir();
        write_file(by_command + "/house.obj", model);
        write_file(by_library + "/house.obj", model);
        std::vector<std::string> args = {by_library + "/house"};
        if (!r.triangle_file.empty())
            args.push_back(by_library + "/" + r.triangle_file);
        const command_result c = run_command(by_command, args);

        std::FILE* con = std::tmpfile();
        ASSERT_NE(con, nullptr);
        const int status =
            zobrix::convert(by_library + "/house", r.triangle_file.empty() ? "" : by_library + "/" + r.triangle_file, con);
        EXPECT_EQ(read_and_close(con), c.out);
        EXPECT_EQ(status, c.status);
        if (!r.raw.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read_file(by_library + "/" + r.raw),
                      read_file(std::string(ZOBRIX_SOURCE_DIR) + "/tests/fixtures/house.raw"));
        } else {
            EXPECT_EQ(status, 1);
        }

        // Without a console: the same run, told to nobody.
        const std::string silent = make_temp_dir();
        write_file(silent + "/house.obj", model);
        std::fflush(stdout);
        const int quiet_status =
            zobrix::convert(silent + "/house", r.triangle_file.empty() ? "" : silent + "/" + r.triangle_file, nullptr);
        EXPECT_EQ(quiet_status, status) << r.triangle_file;
        if (!r.raw.empty()) {
            EXPECT_EQ(read_file(silent + "/" + r.raw), read_file(by_library + "/" + r.raw));
        }
    }
}

// Every name in a folder, hidden ones included.
std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

const char* const cube_model =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g bottom\nf 1/ 4/ 3/ 2/\ng top\nf 5/ 6/ 7/ 8/\n"
    "g sides\nf 1/ 2/ 6/ 5/\nf 2/ 3/ 7/ 6/\nf 3/ 4/ 8/ 7/\nf 4/ 1/ 5/ 8/\n";

// The library's handlers go only where the program left a signal at its
// default: a handler of the program's own (Python's KeyboardInterrupt) and
// a signal it ignores stay as they were after a conversion.
TEST(Library, AnEmbeddingProgramsOwnHandlersStay)
{
    const struct {
        const char* how;
        const char* told;
    } rows[] = {
        {"own", "the program's handler ran\n"},
        {"ignore", "the interrupt was ignored\n"},
    };
    for (const auto& row : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_model);
        const command_result r = run_program(dir, ZOBRIX_EMBEDDING_PROBE, {row.how});
        EXPECT_EQ(r.signal, 0) << row.how;
        EXPECT_EQ(r.status, 0) << row.how;
        ASSERT_GT(r.out.size(), 0u) << row.how;
        EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), row.told) << row.how;
        EXPECT_NE(r.out.find("status 0\n"), std::string::npos) << row.how;
    }
}

// A program that leaves SIGXFSZ at its default is ended by a file size
// limit, as it asked; the library's handler first removes the files it was
// writing aside, so the earlier files stand, and nothing else.
TEST(Library, AFileSizeLimitEndsTheProgramWithTheEarlierFilesKept)
{
    for (bool earlier : {true, false}) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_model);
        if (earlier) {
            write_file(dir + "/m.pol", "old polygons\n");
            write_file(dir + "/m.raw", "old triangles\n");
        }
        const std::set<std::string> before = names_in(dir);
        const command_result r =
            run_program_limited(dir, ZOBRIX_EMBEDDING_PROBE, {}, run_limits{0, 100, 0, true, false});
        EXPECT_EQ(r.signal, SIGXFSZ) << earlier;
        EXPECT_EQ(names_in(dir), before) << earlier;
        if (earlier) {
            EXPECT_EQ(read_file(dir + "/m.pol"), "old polygons\n");
            EXPECT_EQ(read_file(dir + "/m.raw"), "old triangles\n");
        }
    }
}

// The heap's bytes in use, where the C library tells them (0 elsewhere).
long long bytes_in_use()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return 0;
#endif
}

// A program that converts without end: the run leaves nothing behind, so
// its memory stays where the first runs left it. Measured from the process
// itself: the interrupts' list's room, and (with glibc) the bytes in use.
TEST(Library, ConvertedAgainAndAgainMemoryStaysFlat)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng t\nf 1/ 2/ 3/\n");
    const std::string model = dir + "/t";
    // Each run takes a few milliseconds of file work: a few hundred show
    // what a hundred thousand would (measured so once, by hand).
    const int runs = 300;
    std::size_t capacity = 0;
    long long in_use = 0;
    for (int i = 0; i < runs; ++i) {
        ASSERT_EQ(zobrix::convert(model, "", nullptr), 0);
        if (i == 99) {
            capacity = temp_list_capacity();
            in_use = bytes_in_use();
        }
    }
    EXPECT_EQ(temp_list_capacity(), capacity);
    // Keeping each run's two names (and the list's room for them) would
    // take some 60 KiB more.
    EXPECT_LT(bytes_in_use() - in_use, 8 << 10);
    EXPECT_EQ(read_file(dir + "/t.raw"),
              "t\n0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n");
}

}  // namespace
#endif
