// How near the whole cutter's error bounds come to the errors they bound.
// A bound that holds on random polygons may still be far too small for the
// worst: here rings are built edge by edge, each edge picked among nearby
// candidates for the rounding that leans the same way as all before it, and
// the true error (against a sum of the float terms that loses nothing) is
// held against the bound from both sides: never above it, and above the part
// of it reached, so that a bound made that much smaller fails.
//
// Then proved_outside, the test that lets the cutter answer "outside" from
// what it kept of an earlier question: against the exact rules on points at
// the edges of its question, after cuts, and where the exact answer turns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

// whole_cut.cpp's own includes, so that the copy of it below (in a
// namespace of its own, next to the library's) adds only its body.
#include "geometry/acos_float.h"
#include "geometry/corner_grid.h"
#include "geometry/ear_cut.h"
#include "geometry/filter_lanes.h"
#include "geometry/filter_terms.h"
#include "geometry/inside_filter.h"
#include "geometry/ring_sum.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "geometry/whole_cut.h"
#include "geometry_test_support.h"

// proved_outside and the memory it reads are internal to the cutter's file:
// the test compiles that file once more, inside a namespace that sees the
// geometry's own.
namespace copy_of_cutter {
namespace geom {
using namespace ::geom;
}
#include "geometry/whole_cut.cpp"
}  // namespace copy_of_cutter

namespace {

using geomtest::Rng;
namespace cutter = copy_of_cutter::geom;

// ------------------------------------------------------------ exact sums

// A double kept as the sum of two (TwoSum): the float terms of a ring, a
// few thousand of them, add up here with an error near 2^-100 of the
// largest partial sum, far below every bound tested.
struct two_double {
    double hi = 0.0, lo = 0.0;
};

void add_exactly(two_double* s, double x) {
    const double h = s->hi + x;
    const double b = h - s->hi;
    const double err = (s->hi - (h - b)) + (x - b);
    s->hi = h;
    s->lo += err;
}

double value(const two_double& s) { return s.hi + s.lo; }

struct exact_vector {
    two_double x, y, z;
};

void add_exactly(exact_vector* s, const Vector& t) {
    add_exactly(&s->x, t.x);
    add_exactly(&s->y, t.y);
    add_exactly(&s->z, t.z);
}

double length(const exact_vector& s) {
    const double x = value(s.x), y = value(s.y), z = value(s.z);
    return std::sqrt(x * x + y * y + z * z);
}

// The exact rules' term of the edge from p to q seen from v.
Vector rule_term(const Vector& v, const Vector& p, const Vector& q) {
    Vector op, oq, t;
    geom::sub(&op, &v, &p);
    geom::sub(&oq, &v, &q);
    geom::angle_term(&t, &op, &oq, geom::mag(&op), geom::mag(&oq));
    return t;
}

std::vector<int> ring_order(int n) {
    std::vector<int> next(n);
    for (int i = 0; i < n; i++) next[i] = (i + 1) % n;
    return next;
}

Vector on_circle(double angle, double z) {
    return Vector{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), static_cast<float>(z)};
}

// ------------------------------------------------------------ float sums

// A ring round the origin in its plane, wound eleven times (the bound holds
// for any ring, and a polygon left may wind): 32 edges of just over 2
// radians take the float sum just past 64, where an addition's rounding is
// largest against the sum, and the rest creep on to 22 pi (69.1) by edges of
// about 0.01 radians, each picked among candidates for the float addition
// that loses most. (Far smaller edges would give few terms to pick from: the
// cosine of a small angle has few floats near 1.) Nearly every addition then
// rounds down by nearly half a unit, and the float sum falls behind the real
// sum by nearly 1.01 u n P.
std::vector<Vector> ring_whose_float_sum_lags(int candidates) {
    constexpr double turns = 11 * 6.283185307179586;
    constexpr double small_edge = 0.01;
    std::vector<Vector> pts;
    const Vector origin{0.0f, 0.0f, 0.0f};
    Vector sum{0.0f, 0.0f, 0.0f};
    double at = 0.0;
    pts.push_back(on_circle(at, 0.0));
    auto take = [&](const Vector& p) {
        const Vector t = rule_term(origin, pts.back(), p);
        geom::add(&sum, &sum, &t);
        pts.push_back(p);
    };
    for (int k = 0; k < 32; k++) take(on_circle(at += 2.0005, 0.0));
    while (at < turns - 1.5 * small_edge) {
        Vector best{};
        double best_loss = -1.0, best_at = at;
        for (int j = 0; j < candidates; j++) {
            const double a = at + small_edge * (0.9 + 0.2 * j / candidates);
            const Vector p = on_circle(a, 0.0);
            const Vector t = rule_term(origin, pts.back(), p);
            const float rounded = sum.z + t.z;
            // Exact in double: the sum is near 64, the term near 0.01.
            const double loss = (static_cast<double>(sum.z) + t.z) - rounded;
            if (loss > best_loss) best_loss = loss, best = p, best_at = a;
        }
        at = best_at;
        take(best);
    }
    // The edge back to the first corner closes the ring.
    return pts;
}

TEST(CutterBounds, FloatSumBoundIsReachedWhenEveryRoundingLeansOneWay) {
    const std::vector<Vector> pts = ring_whose_float_sum_lags(64);
    const int n = static_cast<int>(pts.size());
    // The true error of the exact rules' own float length (z alone: the
    // ring's terms have no x or y, and the length of (0, 0, z) is |z|).
    const Vector origin{0.0f, 0.0f, 0.0f};
    const std::vector<int> next = ring_order(n);
    ring_sums sums;
    const float len = poly_inside_length_ring(pts.data(), next.data(), 0, n, &origin, nullptr, &sums);
    exact_vector exact;
    double longest = 0.0;
    for (int i = 0; i < n; i++) {
        add_exactly(&exact, rule_term(origin, pts[i], pts[next[i]]));
        longest = std::max(longest, length(exact));
    }
    ASSERT_EQ(value(exact.x), 0.0);
    ASSERT_EQ(value(exact.y), 0.0);
    const double error = std::fabs(static_cast<double>(len) - length(exact));
    const double bound = float_sum_bound(n, longest);
    EXPECT_LE(error, bound);
    // Reached: 0.82 of the bound (the rest is the sum's way from 64 to
    // 22 pi, the long edges, and candidates that round a little short of
    // half a unit): a bound three quarters as large fails.
    EXPECT_GT(error, 0.75 * bound) << "error " << error << ", bound " << bound;
    // With the sum of the terms' lengths for the partial sums, as the
    // cutter's exact path keeps it: the same, the ring never turns back.
    EXPECT_LE(error, float_sum_bound(n, sums.lengths));
    EXPECT_GT(error, 0.75 * float_sum_bound(n, sums.lengths));
}

// ------------------------------------------------------------ sharp sums

// A corner in the plane x + y + z = 0 at the angle given round the origin:
// x and y on a grid of 2^-20, so that z = -(x + y) is exact and the corner
// lies in the plane exactly. Every cross product of two such offsets is
// then a multiple of (1, 1, 1), its three components the same float, and
// every rounding of the exact rules' unit normal and its scaling by the
// angle is the same in all three: the terms' errors all point one way.
Vector in_slanted_plane(double angle) {
    const double s2 = std::sqrt(0.5), s6 = std::sqrt(1.0 / 6.0);
    const double x = std::cos(angle) * s2 + std::sin(angle) * s6;
    const double y = -std::cos(angle) * s2 + std::sin(angle) * s6;
    const float fx = static_cast<float>(std::round(x * 0x1p20) * 0x1p-20);
    const float fy = static_cast<float>(std::round(y * 0x1p20) * 0x1p-20);
    return Vector{fx, fy, -(fx + fy)};
}

// The sharp sum's term for the edge from p to q seen from v: the exact
// rules' float angle times the double unit normal.
void sharp_term(double* out, const Vector& v, const Vector& p, const Vector& q) {
    Vector op, oq;
    geom::sub(&op, &v, &p);
    geom::sub(&oq, &v, &q);
    const double ax = op.x, ay = op.y, az = op.z, bx = oq.x, by = oq.y, bz = oq.z;
    const double c[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const double k = geom::angle_given(&op, &oq, geom::mag(&op), geom::mag(&oq)) /
                     std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; i++) out[i] = c[i] * k;
}

// A ring once round the origin in that plane by edges of about 0.01
// radians, each picked among candidates for the exact term that is longest
// against the sharp one.
std::vector<Vector> ring_whose_terms_lean(int candidates) {
    constexpr double turn = 6.283185307179586, edge = 0.01;
    const Vector origin{0.0f, 0.0f, 0.0f};
    std::vector<Vector> pts{in_slanted_plane(0.0)};
    double at = 0.0;
    while (at < turn - 1.5 * edge) {
        Vector best{};
        double best_gain = -INFINITY, best_at = at;
        for (int j = 0; j < candidates; j++) {
            const double a = at + edge * (0.9 + 0.2 * j / candidates);
            const Vector p = in_slanted_plane(a);
            const Vector t = rule_term(origin, pts.back(), p);
            double s[3];
            sharp_term(s, origin, pts.back(), p);
            const double gain = (t.x - s[0]) + (t.y - s[1]) + (t.z - s[2]);
            if (gain > best_gain) best_gain = gain, best = p, best_at = a;
        }
        at = best_at;
        pts.push_back(best);
    }
    return pts;
}

TEST(CutterBounds, SharpSumErrorIsReachedWhenEveryNormalLeansOneWay) {
    const std::vector<Vector> pts = ring_whose_terms_lean(256);
    const int n = static_cast<int>(pts.size());
    const std::vector<int> next = ring_order(n);
    const Vector origin{0.0f, 0.0f, 0.0f};
    sharp_sum sharp;
    ASSERT_TRUE(sharp_ring_sum(pts.data(), next.data(), 0, n, &origin, nullptr, &sharp));
    exact_vector exact;
    for (int i = 0; i < n; i++) add_exactly(&exact, rule_term(origin, pts[i], pts[next[i]]));
    const double dx = value(exact.x) - sharp.x, dy = value(exact.y) - sharp.y, dz = value(exact.z) - sharp.z;
    const double error = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_LE(error, sharp.error);
    // Reached: 0.26 of the bound, whatever the plane or the number of
    // candidates (the search finds about 2 u of the terms' direction, where
    // the bound allows 4.7e-7, near 8 u): a bound a quarter as large fails.
    EXPECT_GT(error, 0.2 * sharp.error) << "error " << error << ", bound " << sharp.error;
}

// Why no ring reaches half of the sharp sum's error, so that no test can
// catch a bound half as large. The two sums take the same float angle A
// of each edge, so the arc cosine's error is not in their difference:
// only the float rounding of the exact rules' direction is. With c the
// double cross product of the float offsets, n = c / |c| and u = 2^-24,
// the exact term is, to first order, A n_k (1 + d_k + e_k + f_k + p) in
// each component k, where
// - d_k = r_k - sum_j n_j^2 r_j, r_k the rounding of the cross component
//   to float (|r_k| <= u): the length taken back by the normalising. It has
//   no part along n, and its length is the spread of the r_k under the
//   weights n_k^2: at most u.
// - p = (the reciprocal's rounding) - (magcross's): magcross with
//   significand s rounds by at most u / s, its reciprocal (significand
//   2 / s) by at most u s / 2, so |p| <= u (1 / s + s / 2) <= 1.5 u.
// - e_k and f_k: the unit component's rounding and its scaling by A, each
//   at most u.
// The length of that error, convex in the roundings, is largest at a
// corner of their box: over every normal, sqrt(13.25) u = 3.64 u (the
// weights n_k^2 split half and half between r_k = u and r_k = -u, every
// other rounding u: (4.5^2 + 2.5^2) / 2 = 13.25). Second-order terms add
// less than 1e-6 of it. The terms' errors add up to at most 3.64 u times
// the angles' sum: 0.462 of the bound's 4.7e-7 per radian; the sharp
// sum's own double additions, at most n 2^-53 a radian, are an eighth of
// the bound's term for them. Even that needs every significand
// involved near 1, which no normal allows at once: with three equal
// components, as in this plane, the unit components' significand is 1.15
// and the most is 0.87 u + 1.5 u + u = 3.37 u (0.43). Edges of random
// directions reach 3.0 u a term; rings like this one, 0.26 to 0.30.

// ------------------------------------------------------------ proved_outside

// A polygon as the cutter keeps it while cutting: a ring of linked corners,
// with the log of the cuts made.
struct kept {
    std::vector<Vector> poly;
    cutter::ring r;
};

void keep(kept* k, const std::vector<Vector>& poly) {
    k->poly = poly;
    const int n = static_cast<int>(poly.size());
    k->r = cutter::ring{};
    k->r.poly = k->poly.data();
    k->r.size = n;
    k->r.head = 0;
    k->r.next = ring_order(n);
    k->r.alive.assign(n, 1);
    k->r.near_one = n >= 512 ? acos_near_one_table() : nullptr;
}

// Cuts the corner b (alive, with two others) out of the ring, as the
// cutter's loop does.
void cut_corner(kept* k, int b) {
    cutter::ring* r = &k->r;
    int a = r->head;
    while (r->next[a] != b) a = r->next[a];
    const int c = r->next[b];
    r->next[a] = c;
    r->alive[b] = 0;
    if (b == r->head) r->head = c;
    r->log.insert(r->log.end(), {a, b, c});
    r->size--;
}

std::vector<Vector> left_of(const kept& k) {
    std::vector<Vector> out;
    int j = k.r.head;
    for (int i = 0; i < k.r.size; i++, j = k.r.next[j]) out.push_back(k.poly[j]);
    return out;
}

// The two ways the cutter fills a memory: from the exact rules' sums, or
// from the sharp sum (false where it cannot be formed). Filled here at any
// point, inside or not: what it holds is true of the polygon left either
// way, and proved_outside must then answer only from that.
bool memory_of(const kept& k, const Vector& v, bool sharp, cutter::centroid_memory* m) {
    const cutter::ring& r = k.r;
    if (sharp) {
        sharp_sum s;
        if (!sharp_ring_sum(r.poly, r.next.data(), r.head, r.size, &v, r.near_one, &s)) return false;
        *m = cutter::centroid_memory{s.x,  s.y,     s.z,          s.lengths, s.lengths, 3.0 * s.partials,
                                     4.0 * r.size, s.error, r.log.size(), true};
        return true;
    }
    ring_sums sums;
    poly_inside_length_ring(r.poly, r.next.data(), r.head, r.size, &v, r.near_one, &sums);
    if (!sums.finite) return false;
    *m = cutter::centroid_memory{sums.x,        sums.y, sums.z,       sums.lengths, sums.lengths, sums.lengths,
                                 4.0 * r.size, 0.0,    r.log.size(), true};
    return true;
}

// proved_outside on the polygon left, with the cuts since the memory was
// filled taken in as the cutter takes them.
bool proved(kept* k, const Vector& v, cutter::centroid_memory* m) {
    return cutter::bring_up_to_date(&k->r, &v, m) && cutter::proved_outside(&k->r, m);
}

std::vector<Vector> flat(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<Vector> out;
    for (const auto& [x, y] : xy) out.push_back(Vector{x, y, 0.0f});
    return out;
}

// The polygon pressed into the plane z = 0.
std::vector<Vector> flat_copy(std::vector<Vector> poly) {
    for (Vector& c : poly) c.z = 0.0f;
    return poly;
}

// The height above a polygon's centre where the exact answer changes: the
// highest float height still inside (the length falls as the point rises).
float last_height_inside(const std::vector<Vector>& poly, float cx, float cy, float top = 100.0f) {
    float lo = 0.0f, hi = top;  // inside at lo, outside at hi
    while (std::nextafter(lo, hi) < hi) {
        float mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) mid = std::nextafter(lo, hi);
        const Vector v{cx, cy, mid};
        (poly_inside_exact(poly.data(), static_cast<int>(poly.size()), &v) ? lo : hi) = mid;
    }
    return lo;
}

TEST(ProvedOutside, AgainstTheExactRulesAtTheEdgesOfTheQuestion) {
    const std::vector<Vector> square = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const std::vector<Vector> hexagon =
        flat({{2, 0}, {1, 1.7320508f}, {-1, 1.7320508f}, {-2, 0}, {-1, -1.7320508f}, {1, -1.7320508f}});
    const float h_square = last_height_inside(square, 0.5f, 0.5f);
    const float h_hexagon = last_height_inside(hexagon, 0.0f, 0.0f);
    enum want { outside, not_proved, either };
    struct row {
        const char* name;
        std::vector<Vector> poly;
        Vector v;
        int cuts;  // corners cut (the first of the ring each time) before asking
        want expect;
    };
    const row rows[] = {
        {"far away", square, {100, 100, 0}, 0, outside},
        {"far away, after a cut", hexagon, {-50, 70, 3}, 1, outside},
        {"far away, after three cuts", hexagon, {-50, 70, 3}, 3, outside},
        {"far above", square, {0.5f, 0.5f, 1e4f}, 0, outside},
        {"inside", square, {0.5f, 0.5f, 0}, 0, not_proved},
        {"inside, after a cut", hexagon, {0.5f, 0, 0}, 1, not_proved},
        {"outside the cut left, inside the first polygon", hexagon, {1.4f, 0.8f, 0}, 1, outside},
        {"on an edge", square, {0.5f, 0, 0}, 0, either},
        {"on an edge, after a cut", hexagon, {0, 1.7320508f, 0}, 1, either},
        {"one ulp inside an edge", square, {0.5f, std::nextafter(1.0f, 0.0f), 0}, 0, not_proved},
        {"one ulp outside an edge", square, {0.5f, std::nextafter(1.0f, 2.0f), 0}, 0, either},
        {"1e-20 inside the edge on the axis", square, {0.5f, 1e-20f, 0}, 0, not_proved},
        {"1e-20 outside it", square, {0.5f, -1e-20f, 0}, 0, either},
        {"a corner", square, {1, 1, 0}, 0, either},
        {"just off a corner, outside", square, {std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 2.0f), 0}, 0,
         either},
        {"the last height inside above the centre", square, {0.5f, 0.5f, h_square}, 0, not_proved},
        {"one float higher", square, {0.5f, 0.5f, std::nextafter(h_square, 200.0f)}, 0, either},
        {"the last height inside above a hexagon", hexagon, {0, 0, h_hexagon}, 0, not_proved},
        {"twice as high", square, {0.5f, 0.5f, 2 * h_square}, 0, either},
        {"degenerate: three corners on a line", flat({{0, 0}, {1, 0}, {2, 0}}), {1, 0.5f, 0}, 0, outside},
        {"degenerate: the point on that line", flat({{0, 0}, {1, 0}, {2, 0}}), {0.5f, 0, 0}, 0, outside},
        {"degenerate: one corner three times", flat({{1, 1}, {1, 1}, {1, 1}}), {0, 0, 0}, 0, outside},
        {"degenerate: the point on that corner", flat({{1, 1}, {1, 1}, {1, 1}}), {1, 1, 0}, 0, outside},
        {"degenerate: a square with a corner twice", flat({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}),
         {0.5f, 0.5f, 0}, 0, not_proved},
        {"degenerate: cut to a sliver", flat({{0, 0}, {1, 0}, {2, 0}, {1, 1e-30f}}), {1, 0.25f, 0}, 1, outside},
    };
    for (const row& c : rows)
        for (bool sharp : {false, true}) {
            kept k;
            keep(&k, c.poly);
            cutter::centroid_memory m;
            if (!memory_of(k, c.v, sharp, &m)) {
                // The sharp sum leaves points so near an edge to the exact rules.
                EXPECT_TRUE(sharp) << c.name;
                continue;
            }
            for (int i = 0; i < c.cuts; i++) cut_corner(&k, k.r.head);
            const std::vector<Vector> left = left_of(k);
            const int inside = poly_inside_exact(left.data(), k.r.size, &c.v);
            const bool said = proved(&k, c.v, &m);
            const char* how = sharp ? " (from the sharp sum)" : " (from the exact sums)";
            EXPECT_FALSE(said && inside) << c.name << how << ": inside, proved outside";
            if (c.expect == outside) {
                EXPECT_TRUE(!inside && said) << c.name << how;
            }
            if (c.expect == not_proved) {
                EXPECT_TRUE(inside && !said) << c.name << how;
            }
        }
}

// Seeded polygons of every kind, some not flat, some of 600 corners (the
// arc cosine table's road), asked about at points of every kind, and cut
// at random corners to the end: after every cut, whatever the memory proves
// is what the exact rules answer. Most points outside are proved, or the
// test would prove nothing.
TEST(ProvedOutside, NeverOutsideWhereTheExactRulesSayInside) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED2901);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(400);
    long asked = 0, outside = 0, said = 0;
    for (long k = 0; k < rounds; k++) {
        const geomtest::Shape shape = static_cast<geomtest::Shape>(k % 3);
        const int n = k % 40 == 0 ? (shape == geomtest::Shape::random_simple ? 100 : 600) : rng.range(4, 40);
        const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, shape, n);
        const double size = std::pow(10.0, rng.uniform(-2, 3));
        std::vector<Vector> poly = geomtest::embed(p2, geomtest::random_frame(rng, size * rng.uniform(0, 4), size));
        if (k % 4 == 1)  // out of the plane
            for (Vector& c : poly) c.z += static_cast<float>(rng.uniform(-0.2, 0.2) * size);
        const int m = static_cast<int>(poly.size());
        const int i = rng.range(0, m - 1);
        const Vector& a = poly[i];
        const Vector& b = poly[(i + 1) % m];
        const Vector& c = poly[(i + 2) % m];
        Vector v;
        switch (k % 6) {
        case 0:  // a candidate's centroid
            v = Vector{(a.x + b.x + c.x) * (1.0f / 3), (a.y + b.y + c.y) * (1.0f / 3), (a.z + b.z + c.z) * (1.0f / 3)};
            break;
        case 1: v = a; break;
        case 2:  // an edge's midpoint, one float off in x
            v = Vector{std::nextafter((a.x + b.x) / 2, rng.coin() ? INFINITY : -INFINITY), (a.y + b.y) / 2,
                       (a.z + b.z) / 2};
            break;
        case 3:  // off the polygon, as high as it is wide
            v = Vector{(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2 + static_cast<float>(rng.uniform(-1, 1) * size)};
            break;
        case 4: {  // above a candidate's centroid, where the answer changes
            const float cx = (a.x + b.x + c.x) * (1.0f / 3), cy = (a.y + b.y + c.y) * (1.0f / 3);
            const std::vector<Vector> level = flat_copy(poly);
            v = Vector{cx, cy, last_height_inside(level, cx, cy, static_cast<float>(1e4 * size))};
            if (rng.coin()) v.z = std::nextafter(v.z, INFINITY);
            poly = level;
            break;
        }
        default:  // anywhere near it
            v = Vector{a.x + static_cast<float>(rng.uniform(-1, 1) * size), a.y + static_cast<float>(rng.uniform(-1, 1) * size),
                       a.z + static_cast<float>(rng.uniform(-0.1, 0.1) * size)};
            break;
        }
        const bool sharp = rng.coin();
        kept kp;
        keep(&kp, poly);
        cutter::centroid_memory mem;
        if (!memory_of(kp, v, sharp, &mem)) continue;
        for (bool first = true; kp.r.size > 3; first = false) {
            if (!first) {
                int corner = kp.r.head;
                for (int s = rng.range(0, kp.r.size - 1); s > 0; s--) corner = kp.r.next[corner];
                cut_corner(&kp, corner);
            }
            // Asked after a few cuts at a time, or after each: both roads.
            if (kp.r.size > 40 && rng.range(0, 9) != 0) continue;
            const std::vector<Vector> left = left_of(kp);
            const int inside = poly_inside_exact(left.data(), kp.r.size, &v);
            const bool yes = proved(&kp, v, &mem);
            asked++;
            outside += !inside;
            said += yes;
            ASSERT_FALSE(yes && inside) << "case " << k << " (" << n << " corners, " << kp.r.size
                                        << " left, " << (sharp ? "sharp" : "exact") << "), seed " << seed;
            if (!mem.valid) break;
        }
    }
    EXPECT_GT(asked, rounds * 5);
    EXPECT_GT(said, outside / 2) << said << " of " << outside << " outside proved, " << asked << " asked";
}

// Where the exact answer turns: points above a polygon at the last float
// height still inside, where the float length is the first float above pi
// and the kept sums lie below it by their rounding errors. None may be
// proved outside, from either memory, before or after a cut that leaves
// the answer inside. The points lie near the centre of polygons of a few
// corners, where the length's errors come nearest the margin (0.28 of it in
// the worst of these cases; with the float length fixed at the first float
// above pi, a margin an eighth as large fails here, a fifth not yet), and of
// hundreds, where the float sum's bound is most of the margin.
TEST(ProvedOutside, NotAtTheLastHeightInside) {
    const std::uint64_t seed = geomtest::test_seed(0x5EED2902);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(6000);
    long asked = 0;
    for (long k = 0; k < rounds; k++) {
        const int n = k % 100 == 0 ? rng.range(200, 700) : k % 10 == 0 ? rng.range(17, 120) : rng.range(3, 16);
        const geomtest::Shape shape = k % 2 ? geomtest::Shape::convex : geomtest::Shape::star;
        const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, shape, n);
        std::vector<Vector> poly;
        for (const geomtest::P2& q : p2) poly.push_back(Vector{static_cast<float>(q.x), static_cast<float>(q.y), 0.0f});
        double cx = 0.0, cy = 0.0;
        for (const Vector& q : poly) cx += q.x, cy += q.y;
        const float x = static_cast<float>(cx / n + rng.uniform(-0.1, 0.1)),
                    y = static_cast<float>(cy / n + rng.uniform(-0.1, 0.1));
        const Vector v{x, y, last_height_inside(poly, x, y, 1e6f)};
        if (v.z == 0.0f) continue;  // the centre is not inside
        for (bool sharp : {false, true}) {
            kept kp;
            keep(&kp, poly);
            cutter::centroid_memory mem;
            if (!memory_of(kp, v, sharp, &mem)) continue;
            for (int cuts = 0; cuts < 2 && kp.r.size > 3; cuts++) {
                const std::vector<Vector> left = left_of(kp);
                if (!poly_inside_exact(left.data(), kp.r.size, &v)) break;
                asked++;
                EXPECT_FALSE(proved(&kp, v, &mem)) << "case " << k << " (" << n << " corners, " << kp.r.size
                                                   << " left, " << (sharp ? "sharp" : "exact") << "), seed " << seed;
                cut_corner(&kp, kp.r.head);
            }
        }
    }
    EXPECT_GT(asked, rounds);
}

// A ring round the axis below the point, as the point above a polygon sees
// it: a few long edges take the z of the float sum past 2, where its
// roundings are largest against it, then short edges, each picked among
// candidates for the float addition that rounds z up most, so that the
// float length runs ahead of the real sum's by nearly half a unit an edge.
std::vector<Vector> cone_ring_ahead(float depth, int candidates) {
    const Vector origin{0.0f, 0.0f, 0.0f};
    auto corner = [&](double phi) {
        return Vector{static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)), -depth};
    };
    std::vector<Vector> pts{corner(0.0)};
    Vector sum{0.0f, 0.0f, 0.0f};
    double at = 0.0;
    auto take = [&](const Vector& p) {
        const Vector t = rule_term(origin, pts.back(), p);
        geom::add(&sum, &sum, &t);
        pts.push_back(p);
    };
    while (sum.z < 2.0f) take(corner(at += 1.0));
    constexpr double edge = 0.005, turn = 6.283185307179586;
    while (at < turn - 1.5 * edge) {
        Vector best{};
        double best_gain = -INFINITY, best_at = at;
        for (int j = 0; j < candidates; j++) {
            const double a = at + edge * (0.8 + 0.4 * j / candidates);
            const Vector p = corner(a);
            const Vector t = rule_term(origin, pts.back(), p);
            const float rounded = sum.z + t.z;
            const double gain = rounded - (static_cast<double>(sum.z) + t.z);
            if (gain > best_gain) best_gain = gain, best = p, best_at = a;
        }
        at = best_at;
        take(best);
    }
    return pts;
}

// The last corner of the first long edge moved in or out, by halves, to
// where the exact rules' float length is the first float above pi: the
// short edges' roundings do not change (the sum's z is shifted by whole
// units before them, and their terms are the same), so the float length
// is still ahead of the real sum by what they gained.
TEST(ProvedOutside, NotWhereTheFloatSumRunsAheadOfTheKeptSum) {
    const Vector origin{0.0f, 0.0f, 0.0f};
    for (float depth : {0.93f, 0.96f}) {
        std::vector<Vector> pts = cone_ring_ahead(depth, 64);
        const int n = static_cast<int>(pts.size());
        const Vector first = pts[1];
        auto inside_at = [&](double r) {
            pts[1] = Vector{static_cast<float>(first.x * r), static_cast<float>(first.y * r), first.z};
            return poly_inside_exact(pts.data(), n, &origin);
        };
        double lo = 0.5, hi = 2.0;  // outside at lo, inside at hi
        ASSERT_TRUE(!inside_at(lo) && inside_at(hi)) << depth;
        for (int k = 0; k < 60; k++) {
            const double mid = (lo + hi) / 2;
            (inside_at(mid) ? hi : lo) = mid;
        }
        ASSERT_TRUE(inside_at(hi));
        // At the threshold: the float length within a few places of pi.
        ASSERT_LT(poly_inside_length(pts.data(), n, &origin) - geom::pi_float, 1e-6f) << depth;
        kept kp;
        keep(&kp, pts);
        cutter::centroid_memory m;
        ASSERT_TRUE(memory_of(kp, origin, false, &m));
        // The kept sum lies below pi by 0.4 of the margin here: a margin a
        // third as large fails. Half is out of this ring's reach: the
        // margin's float sum part is 1.01 u n Theta, Theta (the angles'
        // sum) about 4.5 here (2 pi / sqrt(1 + depth^2)), while an addition
        // to a partial sum whose z lies in [2, 4) moves its length by at
        // most half a unit of z, 2 u: 2 / (1.01 * 4.5) = 0.44 of that part
        // an edge. The margin's 1.2e-7 of the length is reached by at most
        // 3.2e-8 of its 3.8e-7: where the exact answer is inside, the float
        // length is the float above pi or more, so the float sum is no
        // shorter than pi - 3.2e-8. (A sum along (1, 1, 0) moves by
        // sqrt 2 * 2 u an edge while x and y both lie in [2, 4), which
        // would allow 0.63, but they get there only in the last tenth of
        // the turn; a ring built so reached 0.42.)
        EXPECT_GT(geom::pi_double - std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z), 2e-5) << depth;
        EXPECT_FALSE(proved(&kp, origin, &m)) << depth;
    }
}

}  // namespace
