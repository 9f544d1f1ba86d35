// The whole-polygon cutter against remove_triangle called until it returns
// 0: the same triangles, corner for corner and in order, and the same
// corners left over, on polygons of 4 to 3,000 corners of many kinds (and
// 10,000 in the long run); and
// the corner grid's query against the far test at its decision points.
//
// The property tests print their seed on failure; set ZOBRIX_SEED to replay.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/acos_float.h"
#include "geometry/corner_grid.h"
#include "geometry/face_cut.h"
#include "geometry/inside_filter.h"
#include "geometry/ring_sum.h"
#include "geometry/triangulate.h"
#include "geometry/whole_cut.h"
#include "geometry_test_support.h"

namespace {

using geomtest::Rng;

// What a cut to the end gives: the triangles' corner numbers, and the
// corners left over with their numbers.
struct cut_result {
    std::vector<int> tri;
    std::vector<Vector> left;
    std::vector<int> left_corner;
};

std::vector<int> numbered(std::size_t n) {
    std::vector<int> corner(n);
    for (std::size_t i = 0; i < n; i++) corner[i] = static_cast<int>(i);
    return corner;
}

using remove_function = int (*)(Vector*, int*, int*, int*);

cut_result cut_by_calls(std::vector<Vector> poly, remove_function remove) {
    cut_result r;
    std::vector<int> corner = numbered(poly.size());
    int n = static_cast<int>(poly.size());
    int t[3];
    while (remove(poly.data(), corner.data(), &n, t)) r.tri.insert(r.tri.end(), t, t + 3);
    r.left.assign(poly.begin(), poly.begin() + std::max(n, 0));
    r.left_corner.assign(corner.begin(), corner.begin() + std::max(n, 0));
    return r;
}

cut_result cut_whole(std::vector<Vector> poly, cut_lanes kind) {
    cut_result r;
    std::vector<int> corner = numbered(poly.size());
    const int k = cut_whole_polygon_on(kind, poly.data(), corner.data(), static_cast<int>(poly.size()), &r.tri);
    r.left.assign(poly.begin(), poly.begin() + std::max(k, 0));
    r.left_corner.assign(corner.begin(), corner.begin() + std::max(k, 0));
    return r;
}

// The first difference, or "" when the two are the same bit for bit.
std::string difference(const cut_result& want, const cut_result& got) {
    std::ostringstream o;
    const std::size_t common = std::min(want.tri.size(), got.tri.size());
    for (std::size_t i = 0; i < common; i++)
        if (want.tri[i] != got.tri[i]) {
            o << "triangle " << i / 3 << " differs: " << want.tri[i - i % 3] << "," << want.tri[i - i % 3 + 1]
              << "," << want.tri[i - i % 3 + 2] << " expected, " << got.tri[i - i % 3] << ","
              << got.tri[i - i % 3 + 1] << "," << got.tri[i - i % 3 + 2] << " given";
            return o.str();
        }
    if (want.tri.size() != got.tri.size()) {
        o << want.tri.size() / 3 << " triangles expected, " << got.tri.size() / 3 << " given";
        return o.str();
    }
    if (want.left_corner != got.left_corner) return "other corners left over";
    for (std::size_t i = 0; i < want.left.size(); i++)
        if (!geomtest::same_bits(want.left[i], got.left[i])) return "other points left over";
    return "";
}

int remove_on_portable(Vector* poly, int* corner, int* polysize, int* tri) {
    return remove_triangle_on(cut_lanes::portable, poly, corner, polysize, tri);
}

// ---------------------------------------------------------------- shapes

enum class shape { convex, star, comb, spiral, thin, bumpy, grid };

const char* shape_name(shape s) {
    switch (s) {
    case shape::convex: return "convex";
    case shape::star: return "star";
    case shape::comb: return "comb";
    case shape::spiral: return "spiral";
    case shape::thin: return "nearly collinear";
    case shape::bumpy: return "non-planar";
    case shape::grid: return "degenerate";
    }
    return "?";
}

constexpr double two_pi = 6.283185307179586;

// A polygon of about n corners in the plane z = 0 (out of it for the bumpy
// kind), simple by construction except the degenerate kind.
std::vector<geomtest::D3> outline(Rng& rng, shape s, int n) {
    std::vector<geomtest::D3> p;
    switch (s) {
    case shape::convex:
    case shape::star:
    case shape::thin:
    case shape::bumpy: {
        std::vector<double> ang(n);
        for (double& a : ang) a = rng.uniform(0, two_pi);
        std::sort(ang.begin(), ang.end());
        const double ea = rng.uniform(0.3, 1.0);
        const double eb = s == shape::thin ? 1e-4 : rng.uniform(0.3, 1.0);
        for (int i = 0; i < n; i++) {
            const double r = s == shape::star || s == shape::bumpy ? rng.uniform(0.15, 1.0) : 1.0;
            const double z = s == shape::bumpy ? rng.uniform(-0.05, 0.05) : 0.0;
            p.push_back({r * ea * std::cos(ang[i]), r * eb * std::sin(ang[i]), z});
        }
        break;
    }
    case shape::comb: {
        // A back along the bottom and teeth of four corners each above it.
        const int teeth = std::max(1, (n - 2) / 4);
        const double w = 1.0 / teeth;
        p.push_back({0.0, -0.1, 0.0});
        p.push_back({1.0, -0.1, 0.0});
        for (int k = teeth - 1; k >= 0; k--) {
            const double x = k * w;
            const double h = rng.uniform(0.5, 1.0);
            p.push_back({x + w * rng.uniform(0.95, 1.0), 0.0, 0.0});
            p.push_back({x + w * rng.uniform(0.6, 0.7), h, 0.0});
            p.push_back({x + w * rng.uniform(0.3, 0.4), h * rng.uniform(0.9, 1.0), 0.0});
            p.push_back({x + w * rng.uniform(0.0, 0.05), 0.0, 0.0});
        }
        break;
    }
    case shape::spiral: {
        // A band wound round three to six times: out along one side, back
        // along the other.
        const int half = n / 2;
        const double turns = rng.uniform(3, 6);
        const double pitch = 1.0 / turns;
        for (int i = 0; i < half; i++) {
            const double t = turns * two_pi * i / (half - 1);
            const double r = 0.05 + pitch * t / two_pi + 0.6 * pitch;
            p.push_back({r * std::cos(t), r * std::sin(t), 0.0});
        }
        for (int i = half - 1; i >= 0; i--) {
            const double t = turns * two_pi * i / (half - 1);
            const double r = 0.05 + pitch * t / two_pi + 0.2 * pitch;
            p.push_back({r * std::cos(t), r * std::sin(t), 0.0});
        }
        break;
    }
    case shape::grid:
        for (int i = 0; i < n; i++)
            p.push_back({std::floor(rng.uniform(0, 6)), std::floor(rng.uniform(0, 6)), 0.0});
        break;
    }
    if (rng.coin()) std::reverse(p.begin(), p.end());
    std::rotate(p.begin(), p.begin() + rng.range(0, static_cast<int>(p.size()) - 1), p.end());
    return p;
}

std::vector<Vector> polygon(Rng& rng, shape s, int n) {
    const std::vector<geomtest::D3> p = outline(rng, s, n);
    const double size = std::pow(10.0, rng.uniform(-1, 3));
    const geomtest::Frame f = geomtest::random_frame(rng, size * rng.uniform(0, 5), size);
    std::vector<Vector> out;
    for (const geomtest::D3& q : p) out.push_back(geomtest::apply(f, q.x, q.y, q.z));
    return out;
}

struct size_case {
    int corners;
    int polygons;  // per shape
};

void compare_on_sizes(std::uint64_t seed_default, const std::vector<shape>& shapes,
                      const std::vector<size_case>& sizes, bool every_lane) {
    const std::uint64_t seed = geomtest::test_seed(seed_default);
    Rng rng(seed);
    int failures = 0;
    for (const size_case& sc : sizes) {
        const long rounds = geomtest::test_rounds(sc.polygons);
        for (long k = 0; k < rounds && failures < 3; k++)
            for (shape s : shapes) {
                const std::vector<Vector> poly = polygon(rng, s, sc.corners);
                std::ostringstream what;
                what << shape_name(s) << " of " << poly.size() << " corners, seed " << seed << " (ZOBRIX_SEED="
                     << seed << ") case " << k;
                const cut_result want = cut_by_calls(poly, remove_triangle);
                const std::string d = difference(want, cut_whole(poly, cut_lanes::sse2));
                EXPECT_EQ(d, "") << what.str();
                if (every_lane) {
                    EXPECT_EQ(difference(want, cut_whole(poly, cut_lanes::portable)), "") << what.str();
                    EXPECT_EQ(difference(cut_by_calls(poly, remove_on_portable), want), "") << what.str();
                }
                if (!d.empty()) failures++;
            }
    }
}

// A tenth of n where the suite runs fewer rounds (under an emulator): the
// calls take the square of the size or more.
int scaled_size(int n) { return geomtest::test_rounds(100) < 100 ? n / 10 : n; }

// ---------------------------------------------------------------- the cuts

TEST(WholeCut, SmallPolygonsOfEveryKindOnEveryLane) {
    compare_on_sizes(0x5EED2801,
                     {shape::convex, shape::star, shape::comb, shape::spiral, shape::thin, shape::bumpy,
                      shape::grid},
                     {{4, 300}, {7, 300}, {17, 300}, {40, 100}, {60, 60}},
                     true);
}

TEST(WholeCut, HundredsOfCorners) {
    compare_on_sizes(0x5EED2802,
                     {shape::convex, shape::star, shape::comb, shape::spiral, shape::thin, shape::bumpy,
                      shape::grid},
                     {{100, 12}, {scaled_size(300), 3}}, true);
}

// The degenerate kind only to 500 corners, the others but convex and star to
// 1,000: where most candidates fail (a cut that ends with corners left, a
// spiral's long scans), the calls take cubic time.
TEST(WholeCut, ThousandsOfCorners) {
    compare_on_sizes(0x5EED2803,
                     {shape::convex, shape::star, shape::comb, shape::spiral, shape::thin, shape::bumpy},
                     {{scaled_size(1000), 1}}, false);
    compare_on_sizes(0x5EED2804, {shape::grid}, {{scaled_size(500), 1}}, false);
    compare_on_sizes(0x5EED2805, {shape::convex, shape::star}, {{scaled_size(3000), 1}}, false);
}

// The largest: the calls of remove_triangle that it is held against take
// seconds, a third of the geometry's tests, and the faults made in the
// cutter to try it (stale corner tests and memories, a term left out of a
// memory, a margin left out, corners the grid leaves out, a wrong entry of
// the arc cosine table) were all caught by the sizes above as well. So it
// runs only in the long run (fuzz/long_sizes.sh runs the DISABLED_ tests).
TEST(WholeCut, DISABLED_TenThousandCorners) {
    compare_on_sizes(0x5EED2806, {shape::comb}, {{scaled_size(10000), 1}}, false);
}

// The exact rules alone, for a few polygons: remove_triangle is held against
// them elsewhere, and here the whole cutter is too.
TEST(WholeCut, AgainstTheExactRules) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED280B);
    Rng rng(seed);
    for (shape s : {shape::convex, shape::star, shape::comb, shape::spiral, shape::bumpy, shape::grid}) {
        const std::vector<Vector> poly = polygon(rng, s, 200);
        EXPECT_EQ(difference(cut_by_calls(poly, remove_triangle_exact), cut_whole(poly, cut_lanes::sse2)), "")
            << shape_name(s) << ", seed " << seed;
    }
}

// Corners that are not finite or too large for the far test: every corner
// is asked, as remove_triangle asks.
TEST(WholeCut, ExtremeCoordinates) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pool[] = {0.0f, 1.0f, -1.0f, nan, inf, -inf, 1e38f, -1e38f, 1e15f, 1e-40f, 2.0f, 0.5f, 3.0f};
    const std::uint64_t seed = geomtest::test_seed(0x5EED2807);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(300);
    for (long k = 0; k < rounds; k++) {
        const int n = rng.range(3, k % 10 == 0 ? 80 : 12);
        std::vector<Vector> poly(n);
        for (Vector& v : poly)
            v = Vector{pool[rng.range(0, 12)], pool[rng.range(0, 12)], pool[rng.range(0, 12)]};
        EXPECT_EQ(difference(cut_by_calls(poly, remove_triangle), cut_whole(poly, cut_lanes::sse2)), "")
            << "case " << k << ", seed " << seed;
    }
    // Polygons with one corner just beyond the far test's range (finite, and
    // a spike far out that leaves the rest of the cut as it was): there no
    // corner may be taken for far.
    for (long k = 0; k < rounds; k++) {
        std::vector<Vector> p = polygon(rng, k % 2 ? shape::comb : shape::star, rng.range(8, 300));
        p[rng.range(0, static_cast<int>(p.size()) - 1)].z = 2e14f;
        EXPECT_EQ(difference(cut_by_calls(p, remove_triangle), cut_whole(p, cut_lanes::sse2)), "")
            << "spike case " << k << ", seed " << seed;
    }
}

// The exact length over a ring, against the polygon's own loop on the same
// corners in order, at points of every kind: centroids of candidates, the
// corners themselves, points off the plane, and corners that are not finite.
TEST(WholeCut, RingLengthIsThePolygonsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pool[] = {0.0f, 1.0f, -1.0f, nan, inf, -inf, 1e38f, 1e-40f, 2.0f, 0.5f};
    const std::uint64_t seed = geomtest::test_seed(0x5EED280C);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(400);
    for (long k = 0; k < rounds; k++) {
        std::vector<Vector> line;
        if (k % 5 == 4) {
            line.resize(rng.range(1, 9));
            for (Vector& v : line) v = Vector{pool[rng.range(0, 9)], pool[rng.range(0, 9)], pool[rng.range(0, 9)]};
        } else {
            line = polygon(rng, static_cast<shape>(k % 7), rng.range(3, 120));
        }
        const int n = static_cast<int>(line.size());
        // The ring's corners at shuffled places, linked in the line's order.
        std::vector<int> place = numbered(n);
        for (int i = n - 1; i > 0; i--) std::swap(place[i], place[rng.range(0, i)]);
        std::vector<Vector> pts(n);
        std::vector<int> next(n);
        for (int i = 0; i < n; i++) {
            pts[place[i]] = line[i];
            next[place[i]] = place[(i + 1) % n];
        }
        for (int q = 0; q < 6; q++) {
            Vector v = line[rng.range(0, n - 1)];
            if (q >= 2) {
                const Vector& a = line[rng.range(0, n - 1)];
                const Vector& b = line[rng.range(0, n - 1)];
                v = Vector{(v.x + a.x + b.x) * (1.0f / 3), (v.y + a.y + b.y) * (1.0f / 3),
                           (v.z + a.z + b.z) * (1.0f / 3)};
            }
            if (q == 5) v.z += 0.25f;
            const float want = poly_inside_length(line.data(), n, &v);
            const float got = poly_inside_length_ring(pts.data(), next.data(), place[0], n, &v, n >= 20 ? acos_near_one_table() : nullptr);
            EXPECT_TRUE(std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got) ||
                        (want != want && got != got))
                << "case " << k << " point " << q << ": " << want << " expected, " << got << " given, seed "
                << seed;
        }
    }
}

// The centroid of the candidate of corners i, i + 1 and i + 2 (near enough
// the rules' own, for a point to ask about).
Vector candidate_centroid(const std::vector<Vector>& line, int i) {
    const int n = static_cast<int>(line.size());
    const Vector& a = line[i];
    const Vector& b = line[(i + 1) % n];
    const Vector& c = line[(i + 2) % n];
    return Vector{(a.x + b.x + c.x) * (1.0f / 3), (a.y + b.y + c.y) * (1.0f / 3), (a.z + b.z + c.z) * (1.0f / 3)};
}

// What the whole cutter keeps of a centroid found outside rests on this: the
// float sum of the exact terms is within 1.01 u n Theta of their real sum
// (u = 2^-24, Theta the sum of the terms' lengths), which the double sums
// stand for. Measured here on polygons whose partial sums run long.
TEST(WholeCut, RingSumsBoundTheFloatLength) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED280D);
    Rng rng(seed);
    double worst = 0.0;
    const long rounds = geomtest::test_rounds(60);
    for (long k = 0; k < rounds; k++) {
        const std::vector<Vector> line = polygon(rng, k % 2 ? shape::spiral : shape::star, rng.range(50, 3000));
        const int n = static_cast<int>(line.size());
        std::vector<int> next(n);
        for (int i = 0; i < n; i++) next[i] = (i + 1) % n;
        for (int q = 0; q < 4; q++) {
            const Vector v = candidate_centroid(line, rng.range(0, n - 1));
            ring_sums sums;
            const float len = poly_inside_length_ring(line.data(), next.data(), 0, n, &v, nullptr, &sums);
            ASSERT_TRUE(sums.finite);
            const double t = std::sqrt(sums.x * sums.x + sums.y * sums.y + sums.z * sums.z);
            const double bound = float_sum_bound(n, sums.lengths * 1.0001) + 1.2e-7 * t;
            EXPECT_LE(std::fabs(len - t), bound) << "case " << k << ", seed " << seed;
            worst = std::max(worst, std::fabs(len - t) / bound);
        }
    }
    // Not so loose that it proves nothing about the sums: the float length is
    // seen to stray by a part of the bound.
    EXPECT_GT(worst, 1e-4);
}

// The sharp sum answers only what the exact rules answer, and lies within
// its bound of their length, on polygons of every kind and at points of
// every kind; it decides nearly every centroid, and its bound is not so
// loose that it proves nothing.
TEST(WholeCut, SharpSumProvesOnlyTheExactAnswer) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED280F);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(300);
    long asked = 0, decided = 0;
    double worst = 0.0;
    for (long k = 0; k < rounds; k++) {
        const std::vector<Vector> line = polygon(rng, static_cast<shape>(k % 7), rng.range(4, k % 10 ? 300 : 3000));
        const int n = static_cast<int>(line.size());
        std::vector<int> next(n);
        for (int i = 0; i < n; i++) next[i] = (i + 1) % n;
        for (int q = 0; q < 5; q++) {
            const int i = rng.range(0, n - 1);
            Vector v = candidate_centroid(line, i);
            if (q == 3) v = line[rng.range(0, n - 1)];
            const Vector& a = line[i];
            const Vector& c = line[(i + 2) % n];
            if (q == 4) v.z += static_cast<float>(rng.uniform(-0.1, 0.1) * (std::fabs(a.x - c.x) + std::fabs(a.y - c.y)));
            sharp_sum sharp;
            if (!sharp_ring_sum(line.data(), next.data(), 0, n, &v, acos_near_one_table(), &sharp)) continue;
            asked++;
            const float len = poly_inside_length(line.data(), n, &v);
            const int want = static_cast<double>(len) > geom::pi_double ? 1 : 0;
            const int got = sharp_answer(n, &sharp);
            if (got >= 0) {
                decided++;
                EXPECT_EQ(got, want) << "case " << k << " point " << q << ", seed " << seed;
            }
            const double t = std::sqrt(sharp.x * sharp.x + sharp.y * sharp.y + sharp.z * sharp.z);
            const double bound = sharp.error + float_sum_bound(n, sharp.partials) + 1.2e-7 * (t + 1.0);
            EXPECT_LE(std::fabs(len - t), bound) << "case " << k << " point " << q << ", seed " << seed;
            worst = std::max(worst, std::fabs(len - t) / bound);
        }
    }
    EXPECT_GT(decided, asked * 9 / 10);
    EXPECT_GT(worst, 1e-3);
}

TEST(WholeCut, FewerThanThreeCornersAndTheLastThree) {
    std::vector<int> tri;
    Vector poly[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    int corner[3] = {5, 6, 7};
    EXPECT_EQ(cut_whole_polygon(poly, corner, 2, &tri), 2);
    EXPECT_EQ(cut_whole_polygon(poly, corner, 0, &tri), 0);
    EXPECT_TRUE(tri.empty());
    EXPECT_EQ(cut_whole_polygon(poly, corner, 3, &tri), 0);
    EXPECT_EQ(tri, (std::vector<int>{5, 6, 7}));
}

// cut_face (the command's and the library's road) on both sides of the size
// where it changes to the whole cutter, with and without the fan.
TEST(WholeCut, CutFaceGivesTheCallsTriangles) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED2808);
    Rng rng(seed);
    for (int n : {16, 17, 18, 19, 40, 150})
        for (shape s : {shape::star, shape::grid, shape::thin})
            for (bool fan : {false, true}) {
                const std::vector<Vector> poly = polygon(rng, s, n);
                const cut_result want = cut_by_calls(poly, remove_triangle);
                std::vector<int> expected = want.tri;
                for (std::size_t i = 1; fan && i + 1 < want.left_corner.size(); i++)
                    expected.insert(expected.end(),
                                    {want.left_corner[0], want.left_corner[i], want.left_corner[i + 1]});
                std::vector<Vector> work = poly;
                std::vector<int> corner = numbered(poly.size());
                std::vector<int> got;
                const int left = cut_face(work.data(), corner.data(), n, fan, &got);
                EXPECT_EQ(left, static_cast<int>(want.left.size())) << shape_name(s) << " " << n;
                EXPECT_EQ(got, expected) << shape_name(s) << " " << n << (fan ? " fan" : "");
            }
}

// ---------------------------------------------------------------- the grid

// Every corner that the far test does not prove outside a triangle is in
// the grid's query, at the far test's decision points: corners on rays from
// the ball's centre at just below and above its distance, and below its
// least distance, for triangles of every size, far from the origin too.
TEST(CornerGrid, QueryHoldsEveryCornerTheFarTestKeeps) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED2809);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(3000);
    long kept = 0;
    for (long k = 0; k < rounds; k++) {
        const double size = std::pow(10.0, rng.uniform(-7, 4));
        const double offset = std::pow(10.0, rng.uniform(-3, 13)) * (rng.coin() ? 1 : -1);
        std::vector<Vector> pts;
        // Background corners spread over a box, so that the grid has cells.
        const double spread = size * std::pow(10.0, rng.uniform(0, 3));
        for (int i = 0; i < 60; i++)
            pts.push_back(Vector{static_cast<float>(offset + rng.uniform(-spread, spread)),
                                 static_cast<float>(offset + rng.uniform(-spread, spread)),
                                 static_cast<float>(rng.uniform(-spread, spread) * 1e-3)});
        Vector t[3];
        for (Vector& v : t)
            v = Vector{static_cast<float>(offset + rng.uniform(-size, size)),
                       static_cast<float>(offset + rng.uniform(-size, size)), 0.0f};
        const geom::far_sphere ball = geom::far_ball(t);
        const double limit = std::sqrt(std::max(ball.limit2, geom::far_min_dist2));
        // Corners at the far distance along each axis and diagonal, just
        // inside and outside it.
        for (double f : {0.999999, 1.0, 1.000001, 0.5, 1e-3})
            for (int dir = 0; dir < 8; dir++) {
                const double ang = dir * two_pi / 8;
                pts.push_back(Vector{static_cast<float>(ball.mx + f * limit * std::cos(ang)),
                                     static_cast<float>(ball.my + f * limit * std::sin(ang)),
                                     static_cast<float>(ball.mz)});
            }
        if (!geom::far_test_range(pts.data(), static_cast<int>(pts.size()))) continue;
        geom::corner_grid g;
        geom::grid_build(&g, pts.data(), static_cast<int>(pts.size()));
        const double centre[3] = {ball.mx, ball.my, ball.mz};
        const geom::grid_range q =
            geom::grid_query(&g, centre[g.axis_u], centre[g.axis_w], geom::grid_radius(&ball));
        for (std::size_t j = 0; j < pts.size(); j++) {
            if (geom::is_far(&ball, &pts[j])) continue;
            kept++;
            const int cell = g.cell[j];
            const int u = cell % g.cells_u, w = cell / g.cells_u;
            EXPECT_TRUE(u >= q.u0 && u <= q.u1 && w >= q.w0 && w <= q.w1)
                << "corner " << j << " of case " << k << " is near but not asked, seed " << seed;
        }
    }
    EXPECT_GT(kept, rounds * 10);
}

// A corner beyond a triangle's reach is outside it by the exact rules, at
// the reach's edge, for triangles seen face on from there (where the bound
// is nearest the truth), thin and degenerate ones, and triangles far from
// the origin. A corner at half the distance is seen inside some of them, so
// the corners asked about lie where the answer can change.
TEST(CornerGrid, ReachLeavesOutOnlyCornersOutside) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED280E);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(3000);
    long asked = 0, inside_nearer = 0;
    for (long k = 0; k < rounds; k++) {
        const double offset = std::pow(10.0, rng.uniform(-3, 6)) * (rng.coin() ? 1 : -1);
        const double size = std::max(std::pow(10.0, rng.uniform(-4, 3)), std::fabs(offset) * 1e-4);
        // The background spreads over x and y: the grid's axes u = x, w = y.
        std::vector<Vector> pts;
        for (int i = 0; i < 40; i++)
            pts.push_back(Vector{static_cast<float>(offset + rng.uniform(-100, 100) * size),
                                 static_cast<float>(offset + rng.uniform(-100, 100) * size),
                                 static_cast<float>(rng.uniform(-1, 1) * size)});
        // A triangle in the plane x = offset (face on to the u axis), or in
        // the plane z = 0; thin or degenerate now and then.
        const bool face_on = rng.coin();
        const double thin = k % 3 == 0 ? std::pow(10.0, rng.uniform(-6, -1)) : k % 7 == 1 ? 0.0 : 1.0;
        Vector t[3];
        for (int i = 0; i < 3; i++) {
            const double a = rng.uniform(-size, size), b = rng.uniform(-size, size) * thin;
            t[i] = face_on ? Vector{static_cast<float>(offset), static_cast<float>(offset + a), static_cast<float>(b)}
                           : Vector{static_cast<float>(offset + a), static_cast<float>(offset + b), 0.0f};
        }
        pts.insert(pts.end(), t, t + 3);
        geom::corner_grid g;
        geom::grid_build(&g, pts.data(), static_cast<int>(pts.size()));
        ASSERT_EQ(g.axis_u, 0);
        ASSERT_EQ(g.axis_w, 1);
        geom::triangle_reach reach;
        if (!geom::triangle_reach_of(&g, t, &reach)) continue;
        const float cy = (t[0].y + t[1].y + t[2].y) * (1.0f / 3), cz = (t[0].z + t[1].z + t[2].z) * (1.0f / 3);
        const float cx = (t[0].x + t[1].x + t[2].x) * (1.0f / 3);
        const float hi = std::max(t[0].x, std::max(t[1].x, t[2].x));
        const float lo = std::min(t[0].x, std::min(t[1].x, t[2].x));
        const float beyond_hi = std::nextafter(static_cast<float>(reach.hi_u), INFINITY);
        const float beyond_lo = std::nextafter(static_cast<float>(reach.lo_u), -INFINITY);
        const float beyond_w = std::nextafter(static_cast<float>(reach.hi_w), INFINITY);
        const Vector corners[] = {{beyond_hi, cy, cz},
                                  {beyond_lo, cy, cz},
                                  {cx, beyond_w, cz},
                                  {beyond_hi, static_cast<float>(reach.lo_w), cz},
                                  {beyond_lo, cy, static_cast<float>(cz + rng.uniform(-size, size))}};
        for (const Vector& p : corners) {
            asked++;
            EXPECT_EQ(poly_inside_exact(t, 3, &p), 0) << "case " << k << ", seed " << seed;
        }
        const Vector nearer{static_cast<float>(hi + 0.5 * (reach.hi_u - hi)), cy, cz};
        const Vector nearer_lo{static_cast<float>(lo - 0.5 * (lo - reach.lo_u)), cy, cz};
        inside_nearer += poly_inside_exact(t, 3, &nearer) + poly_inside_exact(t, 3, &nearer_lo);
    }
    EXPECT_GT(asked, rounds);
    EXPECT_GT(inside_nearer, rounds / 20);
}

// A corner that leaves the grid is no longer in any cell; the others stay.
TEST(CornerGrid, RemovedCornersLeave) {
    Rng rng(0x5EED280A);
    std::vector<Vector> pts;
    for (int i = 0; i < 200; i++)
        pts.push_back(Vector{static_cast<float>(rng.uniform(0, 1)), static_cast<float>(rng.uniform(0, 1)), 0.0f});
    geom::corner_grid g;
    geom::grid_build(&g, pts.data(), 200);
    std::vector<char> gone(200, 0);
    for (int i = 0; i < 200; i += 3) {
        geom::grid_remove(&g, i);
        gone[i] = 1;
    }
    std::vector<int> seen(200, 0);
    for (int c = 0; c < g.cells_u * g.cells_w; c++)
        for (int k = 0; k < g.count[c]; k++) {
            const int j = g.entry[g.start[c] + k];
            seen[j]++;
            EXPECT_EQ(g.cell[j], c);
        }
    for (int i = 0; i < 200; i++) EXPECT_EQ(seen[i], gone[i] ? 0 : 1) << "corner " << i;
}

}  // namespace
