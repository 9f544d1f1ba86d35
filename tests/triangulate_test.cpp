// Ear-clipping triangulation: the worked examples, property tests
// on many generated polygons, and non-finite and extreme coordinates.
//
// The property tests print their seed on failure; set ZOBRIX_SEED to replay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "geometry_test_support.h"

using geomtest::same_bits;
using geomtest::vec;

namespace {

// A triangle cut, as the polygon's own corner numbers.
struct Tri {
    int a, b, c;
};

// Numbers the corners 0 to n - 1, as for a whole polygon.
std::vector<int> numbered(std::size_t n) {
    std::vector<int> corner(n);
    for (std::size_t i = 0; i < n; i++) corner[i] = static_cast<int>(i);
    return corner;
}

// Runs remove_triangle to its first 0; checks on the way that each call
// either cuts (polysize one less, or 0 after the last three) or changes
// nothing, and that the corners left keep their numbers.
std::vector<Tri> cut_all(std::vector<Vector> poly, int* left = nullptr) {
    const std::vector<Vector> whole = poly;
    std::vector<Tri> out;
    std::vector<int> corner = numbered(poly.size());
    int n = static_cast<int>(poly.size());
    for (int guard = 0; guard < 1000; guard++) {
        const std::vector<Vector> before = poly;
        const std::vector<int> corner_before = corner;
        const int n_before = n;
        Tri t{-7, -7, -7};
        const int r = remove_triangle(poly.data(), corner.data(), &n, &t.a);
        if (r == 0) {
            EXPECT_EQ(n, n_before);
            EXPECT_EQ(t.a, -7);
            EXPECT_EQ(corner, corner_before);
            for (std::size_t i = 0; i < poly.size(); i++) EXPECT_TRUE(same_bits(poly[i], before[i]));
            break;
        }
        EXPECT_EQ(r, 1);
        EXPECT_EQ(n, n_before == 3 ? 0 : n_before - 1);
        for (int i = 0; i < n; i++) EXPECT_TRUE(same_bits(poly[i], whole[corner[i]])) << "corner " << i;
        out.push_back(t);
    }
    if (left) *left = n;
    return out;
}

void expect_tri(const Tri& t, int a, int b, int c, const char* what) {
    EXPECT_TRUE(t.a == a && t.b == b && t.c == c)
        << what << ": got corners " << t.a << ", " << t.b << ", " << t.c << " expected " << a << ", " << b
        << ", " << c;
}

// ---------------------------------------------------------------- examples

TEST(RemoveTriangle, SizesBelowThreeCutNothing) {
    for (int n0 = 0; n0 < 3; n0++) {
        Vector poly[3] = {vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0)};
        int corner[3] = {0, 1, 2};
        int tri[3] = {9, 9, 9};
        int n = n0;
        EXPECT_EQ(remove_triangle(poly, corner, &n, tri), 0);
        EXPECT_EQ(n, n0);
        EXPECT_TRUE(tri[0] == 9 && tri[1] == 9 && tri[2] == 9);
        EXPECT_TRUE(corner[0] == 0 && corner[1] == 1 && corner[2] == 2);
        EXPECT_TRUE(same_bits(poly[0], vec(0, 0, 0)) && same_bits(poly[1], vec(1, 0, 0)) &&
                    same_bits(poly[2], vec(0, 1, 0)));
    }
    int neg = -5;
    int tri[3];
    EXPECT_EQ(remove_triangle(nullptr, nullptr, &neg, tri), 0);
    EXPECT_EQ(neg, -5);
}

TEST(RemoveTriangle, SizeThreeIsHandedBackAsIs) {
    const Vector cases[][3] = {
        {vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0)},
        {vec(2, 2, 2), vec(2, 2, 2), vec(2, 2, 2)},  // three equal corners
        {vec(0, 0, 0), vec(1, 0, 0), vec(2, 0, 0)},  // on a line
    };
    for (const auto& tri : cases) {
        Vector poly[3] = {tri[0], tri[1], tri[2]};
        // The last three of a larger polygon keep their own numbers.
        int corner[3] = {4, 7, 11};
        int t[3];
        int n = 3;
        EXPECT_EQ(remove_triangle(poly, corner, &n, t), 1);
        EXPECT_EQ(n, 0);
        expect_tri(Tri{t[0], t[1], t[2]}, 4, 7, 11, "size three");
        for (int i = 0; i < 3; i++) EXPECT_TRUE(same_bits(poly[i], tri[i]));  // array unchanged
        EXPECT_EQ(remove_triangle(poly, corner, &n, t), 0);
        EXPECT_EQ(n, 0);
    }
}

TEST(RemoveTriangle, UnitSquare) {
    const Vector p0 = vec(0, 0, 0), p1 = vec(1, 0, 0), p2 = vec(1, 1, 0), p3 = vec(0, 1, 0);
    Vector poly[4] = {p0, p1, p2, p3};
    int corner[4] = {0, 1, 2, 3};
    int n = 4;
    int t[3];
    ASSERT_EQ(remove_triangle(poly, corner, &n, t), 1);
    expect_tri(Tri{t[0], t[1], t[2]}, 0, 1, 2, "first");
    ASSERT_EQ(n, 3);
    EXPECT_TRUE(same_bits(poly[0], p0) && same_bits(poly[1], p2) && same_bits(poly[2], p3));
    EXPECT_TRUE(corner[0] == 0 && corner[1] == 2 && corner[2] == 3);
    EXPECT_TRUE(same_bits(poly[3], p3));  // the old last entry keeps its contents
    ASSERT_EQ(remove_triangle(poly, corner, &n, t), 1);
    expect_tri(Tri{t[0], t[1], t[2]}, 0, 2, 3, "second");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(remove_triangle(poly, corner, &n, t), 0);

    // The opposite order is cut the same way, its first three corners first.
    const std::vector<Tri> r = cut_all({p3, p2, p1, p0});
    ASSERT_EQ(r.size(), 2u);
    expect_tri(r[0], 0, 1, 2, "reversed first");
    expect_tri(r[1], 0, 2, 3, "reversed second");
}

TEST(RemoveTriangle, ConvexPolygonGivesTheFan) {
    for (int n = 4; n <= 17; n++) {
        std::vector<Vector> poly;
        for (int i = 0; i < n; i++) {
            const double t = 6.283185307179586 * i / n + 0.1;
            poly.push_back(vec(static_cast<float>(3 + 2 * std::cos(t)), static_cast<float>(-1 + std::sin(t)), 5.0f));
        }
        const std::vector<Tri> r = cut_all(poly);
        ASSERT_EQ(static_cast<int>(r.size()), n - 2) << n;
        for (int k = 0; k < n - 2; k++) expect_tri(r[k], 0, k + 1, k + 2, "fan");
    }
}

TEST(RemoveTriangle, Chevron) {
    const Vector p0 = vec(0, 0, 0), p1 = vec(1, 1, 0), p2 = vec(2, 0, 0), p3 = vec(1, 3, 0);
    // Candidate 0 fails the centroid test: its centroid is in the notch.
    Vector center = vec(1, 1.0f / 3.0f, 0);
    Vector chevron[4] = {p0, p1, p2, p3};
    EXPECT_EQ(poly_inside(chevron, 4, &center), 0);
    const std::vector<Tri> r = cut_all({p0, p1, p2, p3});
    ASSERT_EQ(r.size(), 2u);
    expect_tri(r[0], 1, 2, 3, "first");
    expect_tri(r[1], 0, 1, 3, "second");
}

TEST(RemoveTriangle, NotchedPentagon) {
    const Vector p0 = vec(0, 0, 0), p1 = vec(4, 0, 0), p2 = vec(4, 4, 0), p3 = vec(3, 1.5f, 0),
                 p4 = vec(0, 4, 0);
    // Candidate 0 passes the centroid test but p3 is inside (p0, p1, p2).
    const Vector tri0[3] = {p0, p1, p2};
    EXPECT_EQ(poly_inside(tri0, 3, &p3), 1);
    const std::vector<Tri> r = cut_all({p0, p1, p2, p3, p4});
    ASSERT_EQ(r.size(), 3u);
    expect_tri(r[0], 1, 2, 3, "first");
    expect_tri(r[1], 0, 1, 3, "second");
    expect_tri(r[2], 0, 3, 4, "third");
}

TEST(RemoveTriangle, CornersOnTheXAxisGiveNothing) {
    int left = -1;
    const std::vector<Tri> r = cut_all({vec(0, 0, 0), vec(1, 0, 0), vec(2, 0, 0), vec(3, 0, 0)}, &left);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(left, 4);
}

TEST(RemoveTriangle, WarpedQuadrilateral) {
    const Vector p0 = vec(0, 0, 0), p1 = vec(1, 0, 0), p2 = vec(1, 1, 1), p3 = vec(0, 1, 0);
    const std::vector<Tri> r = cut_all({p0, p1, p2, p3});
    ASSERT_EQ(r.size(), 2u);
    expect_tri(r[0], 0, 1, 2, "first");
    expect_tri(r[1], 0, 2, 3, "second");
}

TEST(RemoveTriangle, WrappingCandidates) {
    // Self-intersecting outlines on which only the wrapping candidates pass.
    {
        // Candidate n - 1 = 3: middle corner 0, every corner moves down.
        const Vector p0 = vec(3, 0, 0), p1 = vec(2, 3, 0), p2 = vec(1, 0, 0), p3 = vec(0, 3, 0);
        Vector poly[4] = {p0, p1, p2, p3};
        int corner[4] = {0, 1, 2, 3};
        int n = 4;
        int t[3];
        ASSERT_EQ(remove_triangle(poly, corner, &n, t), 1);
        expect_tri(Tri{t[0], t[1], t[2]}, 3, 0, 1, "candidate 3");
        ASSERT_EQ(n, 3);
        EXPECT_TRUE(same_bits(poly[0], p1) && same_bits(poly[1], p2) && same_bits(poly[2], p3));
        EXPECT_TRUE(corner[0] == 1 && corner[1] == 2 && corner[2] == 3);
        EXPECT_TRUE(same_bits(poly[3], p3));
    }
    {
        // Candidate n - 2 = 2: middle corner 3 (the last), nothing moves.
        const Vector p0 = vec(3, 2, 0), p1 = vec(2, 4, 0), p2 = vec(4, 3, 0), p3 = vec(0, 4, 0);
        Vector poly[4] = {p0, p1, p2, p3};
        int corner[4] = {0, 1, 2, 3};
        int n = 4;
        int t[3];
        ASSERT_EQ(remove_triangle(poly, corner, &n, t), 1);
        expect_tri(Tri{t[0], t[1], t[2]}, 2, 3, 0, "candidate 2");
        ASSERT_EQ(n, 3);
        EXPECT_TRUE(same_bits(poly[0], p0) && same_bits(poly[1], p1) && same_bits(poly[2], p2));
        EXPECT_TRUE(corner[0] == 0 && corner[1] == 1 && corner[2] == 2);
    }
}

// ---------------------------------------------------------------- properties

struct PropertyCase {
    std::vector<Vector> poly;
    std::string what;
};

// Checks the properties of a complete cut of a simple polygon in one plane in
// general position; returns the sequence of removed indices (in the original
// numbering) so that transforms can compare.
struct WrapCount {
    int last = 0;   // middle corner n - 1: candidate n - 2, wrapping to corner 0
    int first = 0;  // middle corner 0: candidate n - 1, every corner moves down
};

std::vector<int> check_properties(const std::vector<Vector>& poly, const std::string& what,
                                  WrapCount* wraps = nullptr, double area_tolerance = 1e-5) {
    const int n0 = static_cast<int>(poly.size());
    std::vector<Vector> work = poly;
    std::vector<int> remaining(n0);  // original index of each corner left
    for (int i = 0; i < n0; i++) remaining[i] = i;
    const geomtest::D3 normal = geomtest::poly_vector_area(poly);
    const double area = geomtest::norm(normal);
    const geomtest::D3 unit = {normal.x / area, normal.y / area, normal.z / area};
    double tri_area = 0;       // unsigned areas in space
    double tri_projected = 0;  // unsigned areas in the polygon's plane
    std::vector<int> order;
    int n = n0;
    int triangles = 0;
    std::vector<int> corner = numbered(poly.size());
    for (;;) {
        Tri t;
        const int before = n;
        if (!remove_triangle(work.data(), corner.data(), &n, &t.a)) break;
        triangles++;
        if (triangles > n0) {
            ADD_FAILURE() << what << ": too many triangles";
            break;
        }
        // Three consecutive corners of what remains, in the polygon's order.
        int mid = 0;
        while (mid < before && remaining[mid] != t.b) mid++;
        if (mid == before) {
            ADD_FAILURE() << what << ": the middle corner " << t.b << " was cut before";
            break;
        }
        if (before == 3) {
            EXPECT_EQ(n, 0) << what;
        } else {
            EXPECT_EQ(n, before - 1) << what;
            if (wraps && mid == before - 1) wraps->last++;
            if (wraps && mid == 0) wraps->first++;
        }
        EXPECT_EQ(t.a, remaining[(mid + before - 1) % before]) << what << ": triangle " << triangles;
        EXPECT_EQ(t.c, remaining[(mid + 1) % before]) << what << ": triangle " << triangles;
        order.push_back(t.b);
        remaining.erase(remaining.begin() + mid);
        if (before > 3) {
            for (int i = 0; i < n; i++) {
                EXPECT_TRUE(same_bits(work[i], poly[remaining[i]])) << what << ": corner " << i;
                EXPECT_EQ(corner[i], remaining[i]) << what << ": corner number " << i;
            }
        }
        // The triangle's normal points the polygon's way.
        const geomtest::D3 tn = geomtest::tri_vector_area(poly[t.a], poly[t.b], poly[t.c]);
        const double along = tn.x * normal.x + tn.y * normal.y + tn.z * normal.z;
        EXPECT_GT(along, 0.0) << what << ": triangle " << triangles << " faces the other way";
        tri_area += geomtest::norm(tn);
        tri_projected += std::fabs(tn.x * unit.x + tn.y * unit.y + tn.z * unit.z);
    }
    EXPECT_EQ(triangles, n0 - 2) << what;
    EXPECT_NEAR(tri_projected, area, 1e-5 * area) << what << ": areas in the plane";
    EXPECT_NEAR(tri_area, area, area_tolerance * area) << what << ": areas in space";
    return order;
}

std::string describe(const char* label, std::uint64_t seed, int k, geomtest::Shape s, int n) {
    std::ostringstream o;
    o << label << " seed " << seed << " (ZOBRIX_SEED=" << seed << ") case " << k << " "
      << geomtest::shape_name(s) << " n=" << n;
    return o.str();
}

// Generates a simple polygon in general position embedded in a random plane.
std::vector<Vector> generate(geomtest::Rng& rng, geomtest::Shape shape, int n, double size,
                             double offset) {
    for (;;) {
        const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, shape, n);
        const geomtest::Frame f = geomtest::random_frame(rng, offset, size);
        std::vector<Vector> p = geomtest::embed(p2, f);
        if (geomtest::general_position(p, 1e-3)) return p;
    }
}

TEST(RemoveTriangleProperties, SimplePlanarPolygons) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED0001);
    geomtest::Rng rng(seed);
    const geomtest::Shape shapes[] = {geomtest::Shape::convex, geomtest::Shape::star,
                                      geomtest::Shape::random_simple};
    int failures = 0;
    WrapCount wraps;
    const int rounds = static_cast<int>(geomtest::test_rounds(6000));
    for (int k = 0; k < rounds && failures < 5; k++) {
        const geomtest::Shape shape = shapes[k % 3];
        const int n = rng.range(3, 17);
        const double size = std::pow(10.0, rng.uniform(-2, 3));
        const double offset = size * rng.uniform(0, 10);
        const std::vector<Vector> poly = generate(rng, shape, n, size, offset);
        const std::string what = describe("planar", seed, k, shape, n);
        SCOPED_TRACE(what);
        check_properties(poly, what, &wraps);
        if (::testing::Test::HasFailure()) failures++;
    }
    // A simple polygon has two ears at corners that are not neighbours, so one
    // of them is a middle corner 1 to n - 2: the wrapping candidates are never
    // reached (WrappingCandidates covers them on self-intersecting outlines).
    EXPECT_EQ(wraps.last, 0);
    EXPECT_EQ(wraps.first, 0);
}

TEST(RemoveTriangleProperties, SurviveRotationTranslationAndReversal) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED0002);
    geomtest::Rng rng(seed);
    const geomtest::Shape shapes[] = {geomtest::Shape::convex, geomtest::Shape::star,
                                      geomtest::Shape::random_simple};
    int failures = 0;
    int translated = 0;
    const int cases = static_cast<int>(geomtest::test_rounds(3000));
    for (int k = 0; k < cases && failures < 5; k++) {
        const geomtest::Shape shape = shapes[k % 3];
        const int n = rng.range(3, 17);
        const double size = std::pow(10.0, rng.uniform(-1, 2));
        std::vector<Vector> poly = generate(rng, shape, n, size, 0.0);
        const std::string what = describe("transforms", seed, k, shape, n);
        SCOPED_TRACE(what);
        const std::vector<int> base = check_properties(poly, what);

        // Rotation about the origin: the same corners are cut (every test is
        // decided with a wide margin in general position).
        const geomtest::Frame rot = geomtest::random_frame(rng, 0.0, 1.0);
        const std::vector<Vector> rotated = geomtest::transform(poly, rot);
        if (geomtest::general_position(rotated, 1e-3)) {
            EXPECT_EQ(check_properties(rotated, what + " rotated"), base) << what;
        }
        // Translation far from the origin (100 to 1000 times the polygon's
        // size, where the float coordinates hold it to 1e-5 to 1e-4 of its
        // size). The rounding of the coordinates there tilts thin triangles
        // out of the plane by a few hundredths of a radian, which adds up to
        // 1e-5 of area in space; the areas in the plane still match to 1e-5.
        // Only polygons still in general position after the rounding count.
        geomtest::Frame shift = geomtest::random_frame(rng, 0.0, 1.0);
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) shift.m[a][b] = a == b ? 1.0 : 0.0;
        for (double& o : shift.o) o = size * std::pow(10.0, rng.uniform(2, 3)) * (rng.coin() ? 1 : -1);
        const std::vector<Vector> moved = geomtest::transform(poly, shift);
        if (geomtest::general_position(moved, 1e-3)) {
            translated++;
            EXPECT_EQ(check_properties(moved, what + " translated", nullptr, 1e-4), base) << what;
        }
        // Reversed order: a valid triangulation of the same polygon, facing
        // the other way (its own normal).
        std::vector<Vector> reversed(poly.rbegin(), poly.rend());
        check_properties(reversed, what + " reversed");
        if (::testing::Test::HasFailure()) failures++;
    }
    EXPECT_GT(translated, cases / 3) << "too few translated polygons stayed in general position";
}

// ---------------------------------------------------------------- extremes

TEST(RemoveTriangleExtremes, NonFiniteAndExtremeCoordinatesAlwaysReturn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pool[] = {0.0f,     -0.0f,   1.0f,      -1.0f,     nan,      inf,
                          -inf,     1e38f,   -1e38f,    3.4028235e38f, -3.4028235e38f,
                          1e-38f,   1.17549435e-38f, 1e-40f, -1e-40f,
                          std::numeric_limits<float>::denorm_min(), 1e19f, -1e19f, 1e-20f, 0.5f};
    const int pool_size = static_cast<int>(sizeof pool / sizeof pool[0]);
    const std::uint64_t seed = geomtest::test_seed(0x5EED0003);
    geomtest::Rng rng(seed);
    const int rounds = static_cast<int>(geomtest::test_rounds(6000));
    for (int k = 0; k < rounds; k++) {
        const int n = rng.range(0, 17);
        const int mode = k % 3;
        std::vector<Vector> poly(n + 1);
        for (Vector& v : poly) {
            float c[3];
            for (float& x : c) {
                if (mode == 0 || rng.range(0, 3) == 0) x = pool[rng.range(0, pool_size - 1)];
                else x = static_cast<float>(rng.uniform(-10, 10));
                if (mode == 2) x *= 1e37f;  // near the top of the range, may overflow to inf
            }
            geom::init(&v, c[0], c[1], c[2]);
        }
        SCOPED_TRACE(describe("extremes", seed, k, geomtest::Shape::random_simple, n));
        poly.resize(n);
        int left = 0;
        const std::vector<Tri> r = cut_all(poly, &left);
        EXPECT_LE(static_cast<int>(r.size()), n >= 3 ? n - 2 : 0);
        // The filtered inclusion test gives the exact rules' answer on
        // extremes too. Most of these hold values outside the range the
        // filter takes, which it leaves to the exact rules; where it decides
        // extremes itself, geometry_filter_test.cpp holds it to them
        // (ExtremesAtTheEdgesOfTheFilterRange).
        if (n > 0) {
            const Vector p = poly[rng.range(0, n - 1)];
            EXPECT_EQ(poly_inside(poly.data(), n, &p), poly_inside_exact(poly.data(), n, &p));
            const Vector q = vec(pool[rng.range(0, pool_size - 1)], 0.25f, pool[rng.range(0, pool_size - 1)]);
            EXPECT_EQ(poly_inside(poly.data(), n, &q), poly_inside_exact(poly.data(), n, &q));
        }
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(RemoveTriangleExtremes, RepeatedAndCollinearCornersNeverExceedTheLimit) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED0004);
    geomtest::Rng rng(seed);
    const int rounds = static_cast<int>(geomtest::test_rounds(3000));
    for (int k = 0; k < rounds; k++) {
        const int n = rng.range(3, 17);
        std::vector<Vector> poly;
        const float dx = (float)rng.uniform(-3, 3), dy = (float)rng.uniform(-3, 3), dz = (float)rng.uniform(-3, 3);
        for (int i = 0; i < n; i++) {
            const int kind = rng.range(0, 3);
            if (kind == 0 && !poly.empty()) {
                poly.push_back(poly[rng.range(0, (int)poly.size() - 1)]);  // repeated
            } else if (kind == 1) {
                const float t = (float)rng.range(-4, 4);  // on a line
                poly.push_back(vec(t * dx, t * dy, t * dz));
            } else if (kind == 2) {
                poly.push_back(vec((float)rng.range(-2, 2), 0.0f, 0.0f));  // on the x axis
            } else {
                poly.push_back(vec((float)rng.uniform(-2, 2), (float)rng.uniform(-2, 2), 0.0f));
            }
        }
        SCOPED_TRACE(describe("degenerate", seed, k, geomtest::Shape::random_simple, n));
        const std::vector<Tri> r = cut_all(poly);
        EXPECT_LE(static_cast<int>(r.size()), n - 2);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
