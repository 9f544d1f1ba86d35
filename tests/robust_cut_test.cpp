// The robust rules held to what makes a triangulation valid, judged exactly
// by tests/triangulation_check.h: the judge itself on triangulations made by
// hand, the generators' polygons simple, every rule but exact on polygons of
// many shapes and sizes moved in ways that keep them simple, the valid rule
// where the exact rule folds and where it does not, the caller's rounding,
// and polygons that are not simple.
//
// The property tests print their seed on failure; set ZOBRIX_SEED to replay.

#include <zobrix/zobrix.h>

#include "geometry_test_support.h"
#include "triangulation_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using tricheck::move;
using tricheck::polygon;
using tricheck::shape;
using zobrix::cut_rule;
using zobrix::point;
using zobrix::triangle;

std::vector<triangle> cut(const polygon& p, cut_rule rule)
{
    return zobrix::cut_polygon(p.corners, p.hole_starts, rule);
}

std::string fault(const polygon& p, const std::vector<triangle>& t, bool delaunay = false)
{
    return tricheck::triangulation_fault(p.corners, p.hole_starts, t, delaunay);
}

const char* rule_name(cut_rule rule)
{
    switch (rule) {
    case cut_rule::exact: return "exact";
    case cut_rule::valid: return "valid";
    case cut_rule::robust: return "robust";
    case cut_rule::delaunay: return "delaunay";
    }
    return "?";
}

bool same(const std::vector<triangle>& a, const std::vector<triangle>& b)
{
    return tricheck::same_triangles(a, b);
}

std::string text(const std::vector<triangle>& t)
{
    std::string s;
    for (const triangle& x : t)
        s += "(" + std::to_string(x.a) + "," + std::to_string(x.b) + "," + std::to_string(x.c) + ")";
    return s.empty() ? "none" : s;
}

std::string hex(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(f));
    return buf;
}

// The corners as hex floats, to hard-code a failing case as it is; only the
// first few of a big polygon, whose seed and shape replay it instead.
std::string corners_text(const polygon& p)
{
    std::string s;
    const std::size_t shown = std::min<std::size_t>(p.corners.size(), 24);
    for (std::size_t i = 0; i < shown; ++i)
        s += "{" + hex(p.corners[i].x) + ", " + hex(p.corners[i].y) + ", " + hex(p.corners[i].z) + "} ";
    if (shown < p.corners.size())
        s += "... (" + std::to_string(p.corners.size()) + " corners)";
    if (!p.hole_starts.empty()) {
        s += " holes at";
        for (int h : p.hole_starts)
            s += " " + std::to_string(h);
    }
    return s;
}

// Moves of a polygon that keep it simple, every coordinate exact.
struct motion {
    const char* name;
    std::vector<std::pair<move, int>> steps;
};

// 7 shapes, 13 motions and 16 sizes: coprime counts, so that case c takes
// shape c mod 7, motion c mod 13 and size c mod 16 and the first cases of a
// shortened run already vary in all three; every 1456 cases make every
// triple once.
const shape shapes[] = {shape::convex, shape::star, shape::comb,  shape::spiral,
                        shape::random_star, shape::grid, shape::holes};

const motion motions[] = {
    {"as made", {}},
    {"mirrored", {{move::mirror, 0}}},
    {"reversed", {{move::reverse, 0}}},
    {"in the xz plane", {{move::to_xz, 0}}},
    {"mirrored, reversed, in the yz plane", {{move::mirror, 0}, {move::reverse, 0}, {move::to_yz, 0}}},
    {"sheared into z = x + y (the normal's three parts tie)", {{move::shear, 0}}},
    {"tilted into z = 3x - 2y, moved by 2^22", {{move::tilt, 0}, {move::far, 22}}},
    {"moved by 2^22", {{move::far, 22}}},
    {"in the yz plane, moved by 2^23", {{move::to_yz, 0}, {move::far, 23}}},
    {"scaled by 2^-60", {{move::scale, -60}}},
    {"scaled by 2^60, mirrored", {{move::scale, 60}, {move::mirror, 0}}},
    {"scaled by 2^-140 (subnormal)", {{move::scale, -140}}},
    {"in the xz plane, scaled by 2^100", {{move::to_xz, 0}, {move::scale, 100}}},
};

const int sizes[] = {3, 4, 5, 6, 7, 8, 11, 17, 18, 24, 40, 64, 100, 250, 600, 1000};

const cut_rule robust_rules[] = {cut_rule::valid, cut_rule::robust, cut_rule::delaunay};

// The polygon of a case, moved; false (with the case wrong, not the cutter)
// where a move would round.
bool make_case(shape s, int size, std::uint32_t seed, const motion& m, polygon* p)
{
    *p = tricheck::make_polygon(s, size, seed);
    for (const auto& [step, exponent] : m.steps)
        if (!tricheck::apply_move(p, step, exponent))
            return false;
    return true;
}

std::string case_name(shape s, int size, std::uint32_t seed, const motion& m)
{
    return std::string(tricheck::shape_name(s)) + " of size " + std::to_string(size) + ", seed " +
           std::to_string(seed) + ", " + m.name;
}

// Every robust rule's triangles valid (Delaunay's locally Delaunay too), and
// the valid rule's either the exact rule's, where those are valid and the
// polygon small and without holes, or else the robust rule's. Returns how
// many checks failed.
int check_rules(const polygon& p, const std::string& name, std::span<const cut_rule> rules = robust_rules)
{
    int failed = 0;
    std::vector<triangle> by[4];
    for (cut_rule rule : rules) {
        std::vector<triangle>& t = by[static_cast<int>(rule)];
        t = cut(p, rule);
        const std::string why = fault(p, t, rule == cut_rule::delaunay);
        if (!why.empty()) {
            ++failed;
            ADD_FAILURE() << name << ", rule " << rule_name(rule) << ": " << why << "\n  corners " << corners_text(p);
        }
    }
    if (rules.size() < std::size(robust_rules))
        return failed;
    const std::vector<triangle>& valid = by[static_cast<int>(cut_rule::valid)];
    const bool small = p.corners.size() <= 17 && p.hole_starts.empty();
    const std::vector<triangle> exact = small ? cut(p, cut_rule::exact) : std::vector<triangle>();
    const bool exact_valid = small && fault(p, exact).empty();
    const std::vector<triangle>& want = exact_valid ? exact : by[static_cast<int>(cut_rule::robust)];
    if (!same(valid, want)) {
        ++failed;
        ADD_FAILURE() << name << ": the valid rule gives " << text(valid) << ", the "
                      << (exact_valid ? "exact" : "robust") << " rule's " << text(want) << " expected\n  corners "
                      << corners_text(p);
    }
    return failed;
}

// ---------------------------------------------------------------------------
// The judge.

polygon flat_polygon(std::vector<std::pair<float, float>> xy, std::vector<int> hole_starts = {})
{
    polygon p;
    for (const auto& [x, y] : xy)
        p.corners.push_back(point{x, y, 0.0f});
    p.hole_starts = std::move(hole_starts);
    return p;
}

// The exact sum the judge picks its plane with: what double arithmetic
// loses (a tiny product beside two huge ones that cancel) it keeps.
TEST(RobustCut, TheJudgesSumsAreExact)
{
    using tricheck::exact_sum;
    const float huge = std::ldexp(1.0f, 100), tiny = std::ldexp(1.0f, -140);
    exact_sum s, t, u;
    tricheck::add_product(&s, huge, huge, false);
    tricheck::add_product(&s, tiny, tiny, false);
    tricheck::add_product(&s, huge, huge, true);
    EXPECT_EQ(tricheck::sign(s), 1);
    tricheck::add_product(&t, tiny, tiny, true);
    EXPECT_EQ(tricheck::sign(t), -1);
    EXPECT_EQ(tricheck::compare_magnitudes(s, t), 0);
    tricheck::add_product(&u, tiny, -tiny, false);
    tricheck::add_product(&u, std::numeric_limits<float>::denorm_min(), 1.0f, true);
    EXPECT_EQ(tricheck::compare_magnitudes(u, t), 1);
    EXPECT_EQ(tricheck::sign(u), -1);
    // Carries and borrows across every limb.
    exact_sum v;
    tricheck::add_product(&v, std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), true);
    tricheck::add_product(&v, tiny, 1.0f, false);
    tricheck::add_product(&v, std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false);
    exact_sum w;
    tricheck::add_product(&w, tiny, 1.0f, false);
    EXPECT_EQ(tricheck::sign(v), 1);
    EXPECT_EQ(tricheck::compare_magnitudes(v, w), 0);

    // The plane dropped: the largest part of the normal, ties to z, then y.
    struct row {
        std::vector<point> ring;
        int dropped, orientation;
    };
    const row rows[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, 2, 1},    // normal (0, -1, 1)
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}}, 2, -1},   // normal (1, 0, -1)
        {{{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, 1, 1},   // normal (1, 1, 0)
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 1},    // normal (1, 0, 0)
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, 1, 1},    // normal (0, 1, 0)
        {{{0, 0, 0}, {1, 0, 3}, {0, 1, 0}}, 0, -1},   // normal (-3, 0, 1)
    };
    for (const row& r : rows) {
        const tricheck::plane_view view = tricheck::view_of(r.ring);
        EXPECT_EQ(view.dropped, r.dropped) << r.ring[1].x << " " << r.ring[1].y << " " << r.ring[1].z;
        EXPECT_EQ(view.orientation, r.orientation) << r.ring[1].x << " " << r.ring[1].y << " " << r.ring[1].z;
    }
}

TEST(RobustCut, TheJudgeTellsEachFault)
{
    const polygon hexagon = flat_polygon({{2, 0}, {1, 2}, {-1, 2}, {-2, 0}, {-1, -2}, {1, -2}});
    const polygon pentagon = flat_polygon({{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}});
    const polygon straight = flat_polygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    // A dart: corner 3 turns the other way.
    const polygon dart = flat_polygon({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}});
    // A rhombus long along x: cut across its short diagonal it is Delaunay.
    const polygon rhombus = flat_polygon({{0, 0}, {4, -1}, {8, 0}, {4, 1}});
    // A square with a triangular hole turning the other way, cut by hand.
    const polygon holed = flat_polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {3, 4}, {4, 2}}, {4});
    const std::vector<triangle> holed_cut = {{0, 1, 6}, {0, 6, 4}, {1, 2, 6}, {6, 2, 5},
                                             {2, 3, 5}, {4, 5, 3}, {0, 4, 3}};
    polygon hole_same_way = holed;
    std::reverse(hole_same_way.corners.begin() + 4, hole_same_way.corners.end());
    polygon hexagon_xz = hexagon, hexagon_far = hexagon;
    ASSERT_TRUE(tricheck::apply_move(&hexagon_xz, move::to_xz));
    ASSERT_TRUE(tricheck::apply_move(&hexagon_far, move::tilt));
    ASSERT_TRUE(tricheck::apply_move(&hexagon_far, move::far, 22));

    struct row {
        const char* what;
        const polygon& p;
        std::vector<triangle> cut;
        bool delaunay;
        const char* reason;  // a part of the reason given; "" for valid
    };
    const row rows[] = {
        {"a convex fan", hexagon, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, true, ""},
        {"a convex fan in the xz plane", hexagon_xz, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, false, ""},
        {"a convex fan tilted and far off", hexagon_far, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, false, ""},
        {"the fan in any corner order", hexagon, {{1, 2, 0}, {3, 0, 2}, {0, 3, 4}, {5, 0, 4}}, false, ""},
        {"a flipped triangle", hexagon, {{0, 1, 2}, {0, 3, 2}, {0, 3, 4}, {0, 4, 5}}, false, "is flipped"},
        {"a flipped triangle in the xz plane", hexagon_xz, {{0, 1, 2}, {0, 3, 2}, {0, 3, 4}, {0, 4, 5}}, false,
         "is flipped"},
        {"the whole fan flipped", hexagon, {{0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 5, 4}}, false, "is flipped"},
        {"overlapping triangles", pentagon, {{0, 1, 2}, {0, 2, 3}, {0, 2, 4}}, false, "used twice"},
        {"a missing triangle", pentagon, {{0, 1, 2}, {0, 2, 3}}, false, "2 triangles, 3 expected"},
        {"a triangle too many", pentagon, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 3, 4}}, false,
         "4 triangles, 3 expected"},
        {"a zero-area triangle", straight, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, false, "zero area"},
        {"the straight corner cut off", straight, {{1, 2, 3}, {1, 3, 4}, {0, 1, 4}}, false, ""},
        {"an unused corner", straight, {{0, 2, 3}, {0, 3, 4}, {2, 3, 4}}, false, "corner 1 unused"},
        {"a repeated corner", pentagon, {{0, 1, 1}, {0, 2, 3}, {0, 3, 4}}, false, "repeats a corner"},
        {"a corner out of range", pentagon, {{0, 1, 5}, {0, 2, 3}, {0, 3, 4}}, false, "names no corner"},
        {"the dart cut right", dart, {{0, 1, 3}, {1, 2, 3}, {0, 3, 4}}, false, ""},
        {"a triangle outside, in the dart's notch", dart, {{0, 1, 3}, {1, 2, 3}, {3, 2, 4}}, false,
         "used backwards"},
        {"a gap between two triangles", dart, {{0, 1, 3}, {1, 2, 4}, {0, 3, 4}}, false,
         "no triangle on its other side"},
        {"the rhombus cut across its short diagonal", rhombus, {{1, 2, 3}, {1, 3, 0}}, true, ""},
        {"the rhombus cut along its long diagonal", rhombus, {{0, 1, 2}, {0, 2, 3}}, true, "not locally Delaunay"},
        {"... which is valid all the same", rhombus, {{0, 1, 2}, {0, 2, 3}}, false, ""},
        {"a square round a hole", holed, holed_cut, false, ""},
        {"the hole filled in", holed, {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}},
         false, "used twice"},
        {"a hole turning with the outline", hole_same_way, holed_cut, false, "not turning against"},
    };
    for (const row& r : rows) {
        const std::string why = fault(r.p, r.cut, r.delaunay);
        if (*r.reason == '\0')
            EXPECT_EQ(why, "") << r.what;
        else
            EXPECT_NE(why.find(r.reason), std::string::npos) << r.what << ": " << why;
    }
}

// ---------------------------------------------------------------------------
// The generators.

TEST(RobustCut, TheGeneratorsMakeSimplePolygons)
{
    const int small_sizes[] = {3, 4, 5, 6, 7, 8, 11, 17, 18, 24, 40, 64, 100, 250};
    int cases = 0;
    for (shape s : shapes)
        for (int size : small_sizes)
            for (std::size_t m = 0; m < std::size(motions); m += 3) {
                const std::uint32_t seed = static_cast<std::uint32_t>(1000 + size + 7 * m);
                polygon p;
                ASSERT_TRUE(make_case(s, size, seed, motions[m], &p)) << case_name(s, size, seed, motions[m]);
                EXPECT_EQ(tricheck::simple_polygon_fault(p.corners, p.hole_starts), "")
                    << case_name(s, size, seed, motions[m]) << "\n  corners " << corners_text(p);
                const int n = static_cast<int>(p.corners.size());
                switch (s) {
                case shape::convex:
                case shape::star:
                case shape::random_star: EXPECT_EQ(n, size) << tricheck::shape_name(s); break;
                case shape::spiral: EXPECT_EQ(n, std::max(size, 4)) << tricheck::shape_name(s); break;
                case shape::comb: EXPECT_EQ(n, 4 * std::max(size / 4, 1)) << tricheck::shape_name(s); break;
                case shape::grid: EXPECT_GE(n, 4); break;
                case shape::holes:
                    EXPECT_EQ(static_cast<int>(p.hole_starts.size()), std::clamp(size / 12, 1, 100));
                    break;
                }
                ++cases;
            }
    // A hundred holes, the most the table makes.
    const polygon many = tricheck::make_polygon(shape::holes, 1200, 5);
    EXPECT_EQ(many.hole_starts.size(), 100u);
    EXPECT_EQ(tricheck::simple_polygon_fault(many.corners, many.hole_starts), "");
    // The convex ones turn strictly at every corner.
    for (int size : small_sizes) {
        const polygon p = tricheck::make_polygon(shape::convex, size, 77);
        const int n = static_cast<int>(p.corners.size());
        for (int i = 0; i < n; ++i) {
            const tricheck::flat a = tricheck::project(p.corners[i], 2);
            const tricheck::flat b = tricheck::project(p.corners[(i + 1) % n], 2);
            const tricheck::flat c = tricheck::project(p.corners[(i + 2) % n], 2);
            EXPECT_EQ(tricheck::orient(a, b, c), 1) << size << " " << i;
        }
    }
    // And the simplicity judge finds what is not simple.
    const polygon crossing = flat_polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    const polygon touching = flat_polygon({{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}});
    const polygon folding = flat_polygon({{0, 0}, {4, 0}, {2, 0}, {2, 2}});
    const polygon hole_out = flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {5, 5}, {6, 6}, {6, 5}}, {4});
    const polygon hole_on_edge = flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 0}, {2, 1}, {3, 0}}, {4});
    for (const polygon* p : {&crossing, &touching, &folding, &hole_out, &hole_on_edge})
        EXPECT_NE(tricheck::simple_polygon_fault(p->corners, p->hole_starts), "") << corners_text(*p);
    EXPECT_GT(cases, 400);
}

// The generators draw their numbers from std::mt19937's raw output alone,
// so they make the same polygons everywhere: a sum over a few of them,
// pinned here, shows it on every platform the suite runs on.
TEST(RobustCut, TheGeneratorsAreTheSameEverywhere)
{
    std::uint64_t h = 14695981039346656037ull;
    for (shape s : shapes)
        for (int size : {5, 60, 700}) {
            const polygon p = tricheck::make_polygon(s, size, 12345);
            for (const point& c : p.corners)
                for (float f : {c.x, c.y, c.z}) {
                    h ^= std::bit_cast<std::uint32_t>(f);
                    h *= 1099511628211ull;
                }
            for (int start : p.hole_starts) {
                h ^= static_cast<std::uint32_t>(start);
                h *= 1099511628211ull;
            }
        }
    EXPECT_EQ(h, 0xdfccacff42d5fce7ull) << std::hex << h;
}

// ---------------------------------------------------------------------------
// The robust rules on every shape, size and motion.

TEST(RobustCut, EveryShapeSizeAndMotionIsCutValidly)
{
    const std::uint32_t base = static_cast<std::uint32_t>(geomtest::test_seed(4100));
    const long cases = geomtest::test_rounds(2 * 7 * 13 * 16);
    int failed = 0;
    for (long c = 0; c < cases && failed < 20; ++c) {
        const shape s = shapes[c % 7];
        const motion& m = motions[c % 13];
        const int size = sizes[c % 16];
        const std::uint32_t seed = base + static_cast<std::uint32_t>(c);
        polygon p;
        ASSERT_TRUE(make_case(s, size, seed, m, &p)) << case_name(s, size, seed, m);
        failed += check_rules(p, case_name(s, size, seed, m));
    }
}

// Polygons of thousands of corners, each shape twice, each time in another
// motion; at 20,000 corners one rule each, in turn, to keep the time.
TEST(RobustCut, LargePolygonsAreCutValidly)
{
    const std::uint32_t base = static_cast<std::uint32_t>(geomtest::test_seed(4200));
    const long cases = geomtest::test_rounds(14);
    for (long c = 0; c < cases; ++c) {
        const shape s = shapes[c % 7];
        const int size = c < 7 ? 20000 : 5000;
        const motion& m = motions[(5 * c) % 13];
        const std::uint32_t seed = base + static_cast<std::uint32_t>(c);
        polygon p;
        ASSERT_TRUE(make_case(s, size, seed, m, &p)) << case_name(s, size, seed, m);
        const std::span<const cut_rule> rules(robust_rules);
        check_rules(p, case_name(s, size, seed, m), size > 5000 ? rules.subspan(c % 3, 1) : rules);
    }
}

// Turned by a rotation of whole numbers and rounded: off any plane by a
// rounding, judged in the plane of the outline's normal. A case the
// rounding has made not simple in that plane is left out (the test would
// be wrong, not the cutter); nearly all stay simple.
TEST(RobustCut, RoundedRotationsAreCutValidly)
{
    const std::uint32_t base = static_cast<std::uint32_t>(geomtest::test_seed(4300));
    const long quaternions[][4] = {{1, 2, 3, 4}, {5, 1, 1, 2}, {2, 7, 3, 1}, {3, -1, 4, 4}};
    const int rotated_sizes[] = {3, 4, 5, 8, 13, 17, 30, 64, 150, 600};
    const long cases = geomtest::test_rounds(7 * 10 * 4);
    long simple = 0;
    for (long c = 0; c < cases; ++c) {
        const shape s = shapes[c % 7];
        const int size = rotated_sizes[c % 10];
        const long* q = quaternions[(c / 70) % 4];
        const std::uint32_t seed = base + static_cast<std::uint32_t>(c);
        polygon p = tricheck::make_polygon(s, size, seed);
        tricheck::rotate(&p, q[0], q[1], q[2], q[3]);
        if (!tricheck::simple_polygon_fault(p.corners, p.hole_starts).empty())
            continue;
        ++simple;
        check_rules(p, std::string(tricheck::shape_name(s)) + " of size " + std::to_string(size) + ", seed " +
                           std::to_string(seed) + ", rotated by quaternion " + std::to_string(q[0]) + " " +
                           std::to_string(q[1]) + " " + std::to_string(q[2]) + " " + std::to_string(q[3]));
    }
    EXPECT_GE(simple * 10, cases * 9);
}

// ---------------------------------------------------------------------------
// The valid rule against the exact one.

struct face {
    const char* name;
    std::vector<point> corners;
};

// Where the exact rule folds, the valid rule cuts a valid triangulation.
TEST(RobustCut, ValidMendsTheExactRulesFolds)
{
    const face faces[] = {
        // Corner 1 lies on the line from 0 to 2 and corner 4 turns the other
        // way; the exact rule's last ear, (0, 3, 4), is that corner's.
        {"a pentagon with a straight corner, folded at its reflex corner",
         {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}, {2, 4, 0}, {2, 3, 0}}},
        // In the plane z = 0, near x = 4096 where a float's step is 2^-11;
        // corner 3 bends 0.09 degrees the other way.
        {"a nearly flat reflex quad far from the origin",
         {{0x1.000f44p+12f, 0x1.70f1p-7f, 0},
          {0x1.0017e4p+12f, -0x1.67acecp-1f, 0},
          {0x1.00014ap+12f, 0x1.2c3ea2p+0f, 0},
          {0x1.000c6cp+12f, 0x1.fc5b1p-3f, 0}}},
        // Corner 1 is lifted a twentieth of the quad's size off the plane of
        // the others, and turns against them in the quad's projection; the
        // exact rule cuts from corner 0 to 2, across it.
        {"a quad off its plane cut across its reflex corner", {{0, 0, 0}, {1, 1, 0.25f}, {3, 4, 0}, {1, 0, 0}}},
    };
    for (const face& f : faces) {
        polygon p;
        p.corners = f.corners;
        ASSERT_EQ(tricheck::simple_polygon_fault(p.corners, p.hole_starts), "") << f.name;
        const std::vector<triangle> exact = cut(p, cut_rule::exact);
        EXPECT_NE(fault(p, exact), "") << f.name << ": the exact rule no longer folds: " << text(exact);
        EXPECT_TRUE(same(exact, zobrix::cut_polygon(p.corners))) << f.name;
        for (cut_rule rule : robust_rules) {
            const std::vector<triangle> t = cut(p, rule);
            EXPECT_EQ(fault(p, t, rule == cut_rule::delaunay), "")
                << f.name << ", rule " << rule_name(rule) << ": " << text(t);
        }
        // cut_faces takes the valid rule unless told otherwise.
        const std::vector<int> sizes_of = {static_cast<int>(f.corners.size())};
        std::vector<int> numbers(f.corners.size());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = static_cast<int>(i);
        const std::vector<triangle> mesh = zobrix::cut_faces(f.corners, sizes_of, numbers);
        EXPECT_TRUE(same(mesh, cut(p, cut_rule::valid))) << f.name << ": " << text(mesh);
        EXPECT_TRUE(same(zobrix::cut_faces(f.corners, sizes_of, numbers, cut_rule::exact), exact)) << f.name;
    }
    // The pentagon's fold, as the exact rule cuts it.
    polygon pentagon;
    pentagon.corners = faces[0].corners;
    EXPECT_EQ(text(cut(pentagon, cut_rule::exact)), "(1,2,3)(0,1,3)(0,3,4)");
    EXPECT_NE(fault(pentagon, cut(pentagon, cut_rule::exact)).find("(0,3,4) is flipped"), std::string::npos);
}

// Where the exact rule's cut is valid, the valid rule keeps it, triangle for
// triangle; and where the face is not simple, too.
TEST(RobustCut, ValidKeepsTheExactCutWhereThatIsValidOrTheFaceNotSimple)
{
    const face valid_faces[] = {
        {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"a convex hexagon", {{2, 0, 0}, {1, 1.75f, 0}, {-1, 1.75f, 0}, {-2, 0, 0}, {-1, -1.75f, 0}, {1, -1.75f, 0}}},
        {"a chevron", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 3, 0}}},
        {"a notched pentagon", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 1.5f, 0}, {0, 4, 0}}},
        {"a warped quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}},
    };
    const face tangled_faces[] = {
        {"a bow tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 1, 0}}},
        {"a repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"a corner visited twice", {{0, 0, 0}, {4, 0, 0}, {2, 2, 0}, {4, 4, 0}, {0, 4, 0}, {2, 2, 0}}},
        // Turning left at every corner, but round twice.
        {"a pentagram", {{10, 0, 0}, {-8, 6, 0}, {3, -10, 0}, {3, 10, 0}, {-8, -6, 0}}},
    };
    std::vector<point> vertices;
    std::vector<int> face_sizes, numbers;
    std::vector<triangle> mesh_exact;
    for (const face& f : valid_faces) {
        polygon p;
        p.corners = f.corners;
        const std::vector<triangle> exact = cut(p, cut_rule::exact);
        ASSERT_EQ(fault(p, exact), "") << f.name << ": the exact rule's cut is not valid";
        EXPECT_TRUE(same(cut(p, cut_rule::valid), exact))
            << f.name << ": " << text(cut(p, cut_rule::valid)) << " for " << text(exact);
    }
    for (const face& f : tangled_faces) {
        polygon p;
        p.corners = f.corners;
        ASSERT_NE(tricheck::simple_polygon_fault(p.corners, p.hole_starts), "") << f.name;
        const std::vector<triangle> exact = cut(p, cut_rule::exact);
        EXPECT_TRUE(same(cut(p, cut_rule::valid), exact))
            << f.name << ": " << text(cut(p, cut_rule::valid)) << " for " << text(exact);
    }
    // The same as one mesh, through cut_faces and its default rule.
    for (const std::span<const face> list : {std::span<const face>(valid_faces), std::span<const face>(tangled_faces)})
        for (const face& f : list) {
            const int base = static_cast<int>(numbers.size());
            face_sizes.push_back(static_cast<int>(f.corners.size()));
            for (const triangle& t : zobrix::cut_polygon(f.corners))
                mesh_exact.push_back(triangle{base + t.a, base + t.b, base + t.c});
            for (const point& c : f.corners) {
                numbers.push_back(static_cast<int>(vertices.size()));
                vertices.push_back(c);
            }
        }
    EXPECT_TRUE(same(zobrix::cut_faces(vertices, face_sizes, numbers, false), mesh_exact));
    EXPECT_TRUE(same(zobrix::cut_faces(vertices, face_sizes, numbers, cut_rule::valid, false), mesh_exact));
}

// ---------------------------------------------------------------------------
// What the caller cannot change, and what must not break.

// The rules decide by exact signs, in the default environment whatever the
// caller has set: rounding upward, downward or towards zero around the call
// changes no triangle, and the caller's rounding is kept.
TEST(RobustCut, TheCallersRoundingChangesNothing)
{
    const cut_rule rules[] = {cut_rule::exact, cut_rule::valid, cut_rule::robust, cut_rule::delaunay};
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const std::size_t chosen_motions[] = {0, 5, 6, 9, 11, 12};
    const long cases = geomtest::test_rounds(7 * 4 * 6);
    for (long c = 0; c < cases; ++c) {
        const shape s = shapes[c % 7];
        const int size = std::array<int, 4>{5, 17, 64, 300}[c % 4];
        const motion& m = motions[chosen_motions[c % 6]];
        const std::uint32_t seed = 4400 + static_cast<std::uint32_t>(c);
        polygon p;
        ASSERT_TRUE(make_case(s, size, seed, m, &p));
        for (cut_rule rule : rules) {
            const std::vector<triangle> plain = cut(p, rule);
            for (int mode : modes) {
                ASSERT_EQ(std::fesetround(mode), 0);
                const std::vector<triangle> t = cut(p, rule);
                const int after = std::fegetround();
                std::fesetround(FE_TONEAREST);
                EXPECT_EQ(after, mode);
                EXPECT_TRUE(same(t, plain)) << case_name(s, size, seed, m) << ", rule " << rule_name(rule)
                                            << ", rounding mode " << mode;
            }
        }
    }
}

// Every triangle names three different corners of the polygon.
std::string tangle_fault(const polygon& p, const std::vector<triangle>& t)
{
    const int n = static_cast<int>(p.corners.size());
    for (const triangle& x : t) {
        if (x.a < 0 || x.a >= n || x.b < 0 || x.b >= n || x.c < 0 || x.c >= n)
            return "a triangle names no corner: " + text({x});
        if (x.a == x.b || x.b == x.c || x.a == x.c)
            return "a triangle repeats a corner: " + text({x});
    }
    return "";
}

// Polygons that are not simple (crossing, touching, folded, on a line,
// holes where no hole can be) end, and every triangle names three different
// corners; a corner that is no number makes every rule cut the outline as
// the exact rule does.
TEST(RobustCut, PolygonsThatAreNotSimpleEndWithoutRepeatedCorners)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<polygon> tangled = {
        flat_polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}}),
        flat_polygon({{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}),
        flat_polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}),
        flat_polygon({{1, 1}, {1, 1}, {1, 1}, {1, 1}}),
        flat_polygon({{0, 0}, {4, 0}, {2, 0}, {2, 2}}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}}),
        // Holes on the outline, outside it, across it, in one another, and
        // turning with the outline.
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 0}, {2, 1}, {3, 0}}, {4}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 2}, {2, 1}}, {4}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {5, 5}, {6, 6}, {6, 5}}, {4}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {6, 3}, {6, 1}}, {4}),
        flat_polygon({{0, 0}, {8, 0}, {8, 8}, {0, 8}, {1, 1}, {1, 7}, {7, 7}, {7, 1}, {2, 2}, {2, 6}, {6, 6}, {6, 2}},
                     {4, 8}),
        flat_polygon({{0, 0}, {8, 0}, {8, 8}, {0, 8}, {1, 1}, {1, 5}, {5, 5}, {5, 1}, {3, 3}, {3, 7}, {7, 7}, {7, 3}},
                     {4, 8}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {2, 3}}, {4}),
        flat_polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {1, 1}, {3, 1}}, {4}),
    };
    // Corners drawn on a small grid, on a line or in space, some with
    // holes drawn the same way: crossing and touching in every way.
    std::mt19937 rng(static_cast<std::uint32_t>(geomtest::test_seed(4500)));
    const long drawn = geomtest::test_rounds(1500);
    for (long k = 0; k < drawn; ++k) {
        polygon p;
        const int n = static_cast<int>(tricheck::draw(rng, 3, 40));
        const int grid = static_cast<int>(tricheck::draw(rng, 1, 6));
        const int kind = static_cast<int>(k % 3);
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(tricheck::draw(rng, 0, grid));
            const float y = kind == 1 ? 2 * x : static_cast<float>(tricheck::draw(rng, 0, grid));
            const float z = kind == 2 ? static_cast<float>(tricheck::draw(rng, 0, 1)) : 0.0f;
            p.corners.push_back(point{x, y, z});
        }
        for (int h = 3; h + 3 <= n && tricheck::draw(rng, 0, 2) == 0; h += static_cast<int>(tricheck::draw(rng, 3, 8)))
            p.hole_starts.push_back(h);
        tangled.push_back(p);
    }
    const cut_rule rules[] = {cut_rule::exact, cut_rule::valid, cut_rule::robust, cut_rule::delaunay};
    for (const polygon& p : tangled)
        for (cut_rule rule : rules)
            EXPECT_EQ(tangle_fault(p, cut(p, rule)), "") << rule_name(rule) << ", corners " << corners_text(p);

    // A corner that is no number, in the outline or in a hole.
    const polygon holed = flat_polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {3, 4}, {4, 2}}, {4});
    for (float bad : {nan, inf, -inf})
        for (int at : {0, 2, 5}) {
            polygon p = holed;
            p.corners[at].y = bad;
            const std::vector<triangle> outline = zobrix::cut_polygon(std::span<const point>(p.corners.data(), 4));
            for (cut_rule rule : rules)
                EXPECT_TRUE(same(cut(p, rule), outline))
                    << rule_name(rule) << ", " << bad << " at " << at << ": " << text(cut(p, rule));
        }
}

// Hole starts that do not increase within the corners are refused; a ring
// of fewer than three corners is left out and the rest cut as without it.
TEST(RobustCut, HoleStartsAreChecked)
{
    const polygon holed = flat_polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {3, 4}, {4, 2}}, {4});
    const std::vector<std::vector<int>> wrong = {{4, 4}, {5, 4}, {-1}, {9}};
    for (const std::vector<int>& starts : wrong)
        for (cut_rule rule : robust_rules)
            EXPECT_THROW(zobrix::cut_polygon(holed.corners, starts, rule), std::invalid_argument)
                << rule_name(rule) << " " << starts[0];

    // A two-corner ring between the outline and the hole: its corners go
    // unused, and the rest is the holed square renumbered.
    polygon with_short = holed;
    with_short.corners.insert(with_short.corners.begin() + 4, {point{1, 1, 0}, point{5, 5, 0}});
    const std::vector<int> starts = {4, 6};
    for (cut_rule rule : robust_rules) {
        std::vector<triangle> t = zobrix::cut_polygon(with_short.corners, starts, rule);
        bool uses_short = false;
        for (triangle& x : t)
            for (int* c : {&x.a, &x.b, &x.c}) {
                uses_short = uses_short || *c == 4 || *c == 5;
                if (*c >= 6)
                    *c -= 2;
            }
        EXPECT_FALSE(uses_short) << rule_name(rule);
        EXPECT_EQ(fault(holed, t, rule == cut_rule::delaunay), "") << rule_name(rule) << ": " << text(t);
    }
}

// Found by fuzzing. A triangle tiny across x and long along x in the plane
// y = 0, whose Newell normal double rounding loses: cut in a plane where it
// has an area. A corner that is not a number in a hole only: the outline
// cut by the exact rule, as with one in the outline.
TEST(RobustCut, WhatFuzzingFound)
{
    polygon sliver;
    sliver.corners = {{0x1.88p-136f, 0, 0x1.08p-143f}, {-0.0f, 0, 0}, {0x1.8p-1f, 0, -0x1.5b5a7cp-36f}};
    for (cut_rule rule : robust_rules)
        EXPECT_EQ(zobrix::cut_polygon(sliver.corners, {}, rule).size(), 1u) << rule_name(rule);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    polygon holed;
    holed.corners = {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}, {2, 4, 0}, {2, 3, 0}, {1, 1, 0}, {1.5f, 1, 0}, {nan, 1.5f, 0}};
    holed.hole_starts = {5};
    const std::vector<point> outline(holed.corners.begin(), holed.corners.begin() + 5);
    const std::string exact = text(zobrix::cut_polygon(outline));
    for (cut_rule rule : robust_rules)
        EXPECT_EQ(text(zobrix::cut_polygon(holed.corners, holed.hole_starts, rule)), exact) << rule_name(rule);
}

}  // namespace
