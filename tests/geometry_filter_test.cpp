// The fast path of poly_inside (a double-precision filter in front of the exact
// rules) must never change a result. Differential tests: the filtered and the
// exact inclusion test on many seeded cases, degenerate ones where the rounding
// rules decide included, and whole remove_triangle runs compared corner for
// corner with the exact-only variant; the filter's sums with the portable
// lanes against those with the lanes of this machine, bit for bit. Also the
// error bounds the filter's argument rests on, measured.
//
// Seeds are printed on failure; set ZOBRIX_SEED to replay.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/ear_cut_avx2.h"
#include "geometry/filter_terms.h"
#include "geometry/inside_filter.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "geometry_test_support.h"

using geomtest::Rng;
using geomtest::same_bits;
using geomtest::vec;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Tally {
    long cases = 0;
    long decided = 0;           // answered by the filter alone
    long portable_decided = 0;  // answered by the portable filter alone
};

bool same_double(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The filter's sum with the portable lanes (what runs where SSE2 is missing)
// against the one with this machine's lanes: the same checks and the same
// doubles, lane for lane.
bool same_sums(const Vector* poly, int n, const Vector& p, const std::string& what) {
    double a2 = -1, b2 = -1;
    const bool ok = geom::filter_length2(poly, n, &p, &a2);
    const bool portable_ok = geom::filter_length2_portable(poly, n, &p, &b2);
    if (ok != portable_ok || (ok && !same_double(a2, b2))) {
        ADD_FAILURE() << what << ": sum " << ok << " " << a2 << " but portable " << portable_ok << " " << b2;
        return false;
    }
    return true;
}

// poly_inside_filter with the portable lanes' sum.
int portable_filter(const Vector* poly, int n, const Vector& p) {
    if (n <= 0) return 0;
    if (n == 3 && geom::far_from_triangle(poly, &p)) return 0;
    double a2;
    return geom::filter_length2_portable(poly, n, &p, &a2) ? geom::filter_decide(n, a2) : -1;
}

// Compares the entry points on one case; returns false on a mismatch.
bool agree(const Vector* poly, int n, const Vector& p, Tally* tally, const std::string& what) {
    const int exact = poly_inside_exact(poly, n, &p);
    const int fast = poly_inside(poly, n, &p);
    const int filter = poly_inside_filter(poly, n, &p);
    const int portable = portable_filter(poly, n, p);
    tally->cases++;
    if (filter >= 0) tally->decided++;
    if (portable >= 0) tally->portable_decided++;
    bool ok = true;
    if (fast != exact) {
        ADD_FAILURE() << what << ": poly_inside " << fast << " but exact " << exact;
        ok = false;
    }
    if (filter >= 0 && filter != exact) {
        ADD_FAILURE() << what << ": filter " << filter << " but exact " << exact << " (length "
                      << poly_inside_length(poly, n, &p) << ")";
        ok = false;
    }
    if (portable >= 0 && portable != exact) {
        ADD_FAILURE() << what << ": portable filter " << portable << " but exact " << exact;
        ok = false;
    }
    if (filter != -1 && filter != 0 && filter != 1) {
        ADD_FAILURE() << what << ": filter answered " << filter;
        ok = false;
    }
    if (n > 0 && !same_sums(poly, n, p, what)) ok = false;
    return ok;
}

// The filter at two points at once (the corner test's form) against the
// exact rules at both, and against its portable form bit for bit.
bool agree_two(const Vector* poly, int n, const Vector& p, const Vector& q, const std::string& what) {
    double a2[2] = {-1, -1}, b2[2] = {-1, -1};
    bool ok[2] = {false, false}, portable_ok[2] = {false, false};
    geom::filter_length2_two(poly, n, &p, &q, a2, ok);
    geom::filter_length2_two_portable(poly, n, &p, &q, b2, portable_ok);
    const int exact[2] = {poly_inside_exact(poly, n, &p), poly_inside_exact(poly, n, &q)};
    bool good = true;
    for (int k = 0; k < 2; k++) {
        const int r = ok[k] ? geom::filter_decide(n, a2[k]) : -1;
        if (r >= 0 && r != exact[k]) {
            ADD_FAILURE() << what << ": two-point filter " << r << " at point " << k << " but exact " << exact[k];
            good = false;
        }
        if (ok[k] != portable_ok[k] || (ok[k] && !same_double(a2[k], b2[k]))) {
            ADD_FAILURE() << what << ": two-point sum " << ok[k] << " " << a2[k] << " at point " << k
                          << " but portable " << portable_ok[k] << " " << b2[k];
            good = false;
        }
    }
    return good;
}

std::string label(const char* kind, std::uint64_t seed, long k) {
    std::ostringstream o;
    o << kind << " seed " << seed << " (ZOBRIX_SEED=" << seed << ") case " << k;
    return o.str();
}

float nudge(float x, int ulps) {
    for (; ulps > 0; ulps--) x = std::nextafter(x, kInf);
    for (; ulps < 0; ulps++) x = std::nextafter(x, -kInf);
    return x;
}

Vector nudged(Rng& rng, Vector v, int max_ulps) {
    v.x = nudge(v.x, rng.range(-max_ulps, max_ulps));
    v.y = nudge(v.y, rng.range(-max_ulps, max_ulps));
    v.z = nudge(v.z, rng.range(-max_ulps, max_ulps));
    return v;
}

Vector lerp(const Vector& a, const Vector& b, double t) {
    return vec(static_cast<float>(a.x + t * (b.x - (double)a.x)), static_cast<float>(a.y + t * (b.y - (double)a.y)),
               static_cast<float>(a.z + t * (b.z - (double)a.z)));
}

// Points of interest for a polygon: corners, points on and just off edges,
// the centroids that remove_triangle asks about, random points near and far.
std::vector<Vector> probe_points(Rng& rng, const std::vector<Vector>& poly) {
    std::vector<Vector> pts;
    const int n = static_cast<int>(poly.size());
    if (n == 0) return {vec(0, 0, 0)};
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const Vector& v : poly) {
        const double c[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; k++) {
            if (std::isfinite(c[k])) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    }
    for (int k = 0; k < 3; k++)
        if (lo[k] > hi[k]) lo[k] = hi[k] = 0;
    for (int i = 0; i < n; i++) {
        const Vector& a = poly[i];
        const Vector& b = poly[(i + 1) % n];
        pts.push_back(a);                                      // a corner
        pts.push_back(nudged(rng, a, 3));                      // next to it
        pts.push_back(lerp(a, b, 0.5));                        // the middle of an edge
        pts.push_back(lerp(a, b, rng.uniform()));              // on the edge, rounded
        pts.push_back(nudged(rng, lerp(a, b, rng.uniform()), 4));  // just off it
        // Centroid as remove_triangle forms it.
        const Vector& c = poly[(i + 2) % n];
        Vector center;
        geom::init(&center, 0, 0, 0);
        geom::add(&center, &center, &a);
        geom::add(&center, &center, &b);
        geom::add(&center, &center, &c);
        geom::scale(&center, 0.33333334f);
        pts.push_back(center);
    }
    for (int k = 0; k < 4; k++) {
        Vector r;
        geom::init(&r, static_cast<float>(rng.uniform(lo[0] - 0.2 * (hi[0] - lo[0]), hi[0] + 0.2 * (hi[0] - lo[0]))),
                  static_cast<float>(rng.uniform(lo[1] - 0.2 * (hi[1] - lo[1]), hi[1] + 0.2 * (hi[1] - lo[1]))),
                  static_cast<float>(rng.uniform(lo[2] - 0.2 * (hi[2] - lo[2]), hi[2] + 0.2 * (hi[2] - lo[2]))));
        pts.push_back(r);
    }
    return pts;
}

// The kinds of polygon the differential tests draw from.
std::vector<Vector> random_case(Rng& rng, int kind, int n) {
    std::vector<Vector> p;
    switch (kind) {
        case 0: {  // simple polygon in a random plane, ordinary size
            const geomtest::Shape s = static_cast<geomtest::Shape>(rng.range(0, 2));
            const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, s, n);
            p = geomtest::embed(p2, geomtest::random_frame(rng, rng.uniform(0, 100), std::pow(10.0, rng.uniform(-2, 3))));
            break;
        }
        case 1: {  // integer grid in the xy plane: collinear, repeated, on-edge galore
            for (int i = 0; i < n; i++) p.push_back(vec((float)rng.range(0, 4), (float)rng.range(0, 4), 0));
            break;
        }
        case 2: {  // corners on one line, in a general direction or along an axis
            const float dx = (float)rng.uniform(-2, 2), dy = (float)rng.uniform(-2, 2), dz = (float)rng.uniform(-2, 2);
            const bool axis = rng.coin();
            for (int i = 0; i < n; i++) {
                const float t = (float)rng.range(-5, 5);
                p.push_back(axis ? vec(t, 0, 0) : vec(t * dx, t * dy, t * dz));
            }
            break;
        }
        case 3: {  // near-planar: a simple polygon with out-of-plane noise
            const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, geomtest::Shape::random_simple, n);
            const double noise = std::pow(10.0, rng.uniform(-7, -2));
            for (const geomtest::P2& q : p2)
                p.push_back(vec((float)q.x, (float)q.y, (float)rng.uniform(-noise, noise)));
            break;
        }
        case 4: {  // warped: random corners in space
            for (int i = 0; i < n; i++)
                p.push_back(vec((float)rng.uniform(-1, 1), (float)rng.uniform(-1, 1), (float)rng.uniform(-1, 1)));
            break;
        }
        case 5: {  // huge or tiny scale, around the edges of the filter's safe range
            const double scale = std::pow(10.0, rng.uniform(-45, 38));
            const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, geomtest::Shape::star, n);
            for (const geomtest::P2& q : p2)
                p.push_back(vec((float)(q.x * scale), (float)(q.y * scale), (float)(rng.uniform(-0.1, 0.1) * scale)));
            break;
        }
        case 6: {  // non-finite and extreme values sprinkled in
            const float pool[] = {kNaN, kInf, -kInf, 1e38f, -1e38f, 3.4028235e38f, 1e-40f,
                                  std::numeric_limits<float>::denorm_min(), 0.0f, -0.0f, 1e15f, 1e-20f};
            for (int i = 0; i < n; i++) {
                Vector v = vec((float)rng.uniform(-3, 3), (float)rng.uniform(-3, 3), (float)rng.uniform(-3, 3));
                float* c[3] = {&v.x, &v.y, &v.z};
                for (float* x : c)
                    if (rng.range(0, 5) == 0) *x = pool[rng.range(0, 11)];
                p.push_back(v);
            }
            break;
        }
        default: {  // repeated corners and doubled-back outlines
            const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, geomtest::Shape::convex, n);
            for (const geomtest::P2& q : p2) {
                p.push_back(vec((float)q.x, (float)q.y, 0));
                if (rng.range(0, 2) == 0) p.push_back(p.back());
            }
            if (rng.coin() && p.size() > 2) p.push_back(p[p.size() / 2]);
            break;
        }
    }
    return p;
}

constexpr int kKinds = 8;

// ---------------------------------------------------------------- the lanes

using geom::lanes_portable;

// The filter's formulas on one value, in the low lane of the portable pair
// (the same doubles as the SSE2 lanes, checked below).
double atan_unit(double t) { return geom::lanes_lo(geom::atan_unit(geom::lanes_splat<lanes_portable>(t))); }
double approx_angle_over(double s, double d) {
    return geom::lanes_lo(
        geom::approx_angle_over(geom::lanes_splat<lanes_portable>(s), geom::lanes_splat<lanes_portable>(d)));
}

// Each operation on both kinds of lanes, over pairs of awkward values: the
// same bits in every lane. Only a NaN from arithmetic may differ in its sign
// and payload (the compiler may swap the operands of a scalar sum or
// product); the filter looks at nothing but its being NaN.
TEST(FilterLanes, PortableLanesGiveTheBitsOfTheMachineLanes) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -2.5, 1e-310, -4.9e-324, 1e300, -1e300, inf, -inf, nan, -nan,
                             3.141592653589793, 1e-40, 1e30};
    using L = geom::lanes;
    auto lane = [](auto x, int k) { return k == 0 ? geom::lanes_lo(x) : geom::lanes_hi(x); };
    int checked = 0;
    for (double a : values) {
        for (double b : values) {
            // a and b in the low lanes, b and a in the high ones.
            const L x = geom::lanes_of<L>(a, b), y = geom::lanes_of<L>(b, a);
            const lanes_portable px = geom::lanes_of<lanes_portable>(a, b), py = geom::lanes_of<lanes_portable>(b, a);
            const struct {
                const char* what;
                L got;
                lanes_portable want;
                bool arithmetic;
            } rows[] = {
                {"+", x + y, px + py, true},
                {"-", x - y, px - py, true},
                {"*", x * y, px * py, true},
                {"/", x / y, px / py, true},
                {"sqrt", geom::lanes_sqrt(x), geom::lanes_sqrt(px), true},
                {"abs", geom::lanes_abs(x), geom::lanes_abs(px), false},
                {"<", geom::lanes_lt(x, y), geom::lanes_lt(px, py), false},
                {">", geom::lanes_gt(x, y), geom::lanes_gt(px, py), false},
                {"==", geom::lanes_eq(x, y), geom::lanes_eq(px, py), false},
                {"!=", geom::lanes_ne(x, y), geom::lanes_ne(px, py), false},
                {"not <=", geom::lanes_nle(x, y), geom::lanes_nle(px, py), false},
                {"and", geom::lanes_and(x, y), geom::lanes_and(px, py), false},
                {"or", geom::lanes_or(x, y), geom::lanes_or(px, py), false},
                {"and not", geom::lanes_and_not(x, y), geom::lanes_and_not(px, py), false},
                {"select", geom::lanes_select(geom::lanes_lt(x, y), x, y),
                 geom::lanes_select(geom::lanes_lt(px, py), px, py), false},
                {"max", geom::lanes_max(x, y), geom::lanes_max(px, py), false},
                {"min", geom::lanes_min(x, y), geom::lanes_min(px, py), false},
                {"atan", geom::atan_unit(x), geom::atan_unit(px), true},
                {"angle over", geom::approx_angle_over(x, y), geom::approx_angle_over(px, py), true},
            };
            for (const auto& r : rows) {
                for (int k = 0; k < 2; k++) {
                    const double got = lane(r.got, k), want = lane(r.want, k);
                    const bool both_nan = r.arithmetic && std::isnan(got) && std::isnan(want);
                    ASSERT_TRUE(same_double(got, want) || both_nan)
                        << r.what << " of " << a << " and " << b << ", lane " << k << ": " << got << " but portable "
                        << want;
                    checked++;
                }
                if (!r.arithmetic) {
                    ASSERT_EQ(geom::lanes_signs(r.got), geom::lanes_signs(r.want))
                        << r.what << " of " << a << " and " << b;
                }
            }
        }
    }
    EXPECT_GT(checked, 7000);
}

TEST(FilterLanes, ComparesFollowTheOrderedAndUnorderedRules) {
    // A compare gives a lane of all ones or all zeros; <, > and == are false
    // with a NaN, != and not <= are true.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const lanes_portable x = {1.0, nan}, y = {2.0, 1.0};
    const struct {
        const char* what;
        lanes_portable got;
        int signs;
    } rows[] = {
        {"<", geom::lanes_lt(x, y), 1},
        {">", geom::lanes_gt(x, y), 0},
        {"==", geom::lanes_eq(x, x), 1},
        {"!=", geom::lanes_ne(x, x), 2},
        {"not <=", geom::lanes_nle(x, y), 2},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(geom::lanes_signs(r.got), r.signs) << r.what;
        for (double lane : {r.got.lo, r.got.hi}) {
            const std::uint64_t u = std::bit_cast<std::uint64_t>(lane);
            EXPECT_TRUE(u == 0 || u == ~std::uint64_t{0}) << r.what;
        }
    }
    // A select takes whole lanes; clearing a NaN lane leaves +0.
    const lanes_portable picked = geom::lanes_select(geom::lanes_lt(x, y), x, y);
    EXPECT_EQ(picked.lo, 1.0);
    EXPECT_EQ(picked.hi, 1.0);
    const lanes_portable cleared = geom::lanes_and_not(geom::lanes_ne(x, x), x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cleared.hi), 0u);
    EXPECT_EQ(cleared.lo, 1.0);
}

// ---------------------------------------------------------------- the bounds

TEST(InsideFilterBounds, PolynomialArctangentWithinItsErrorBound) {
    double worst = 0;
    const int steps = 2000000;
    for (int i = 0; i <= steps; i++) {
        const double t = static_cast<double>(i) / steps;
        worst = std::max(worst, std::fabs(atan_unit(t) - std::atan(t)));
    }
    EXPECT_LE(worst, geom::atan_unit_error) << "worst " << worst;
    // The full angle, (angle / s) s, against atan2 over all directions.
    double worst_angle = 0;
    for (int i = 0; i < 200000; i++) {
        const double phi = 3.141592653589793 * i / 200000.0 + 1e-9;
        const double s = std::sin(phi), d = std::cos(phi);
        worst_angle = std::max(worst_angle, std::fabs(approx_angle_over(s, d) * s - std::atan2(s, d)));
    }
    EXPECT_LE(worst_angle, geom::atan_unit_error + 1e-12) << "worst " << worst_angle;
    // The same at all scales.
    double worst_over = 0;
    Rng rng(3);
    for (int i = 0; i < 200000; i++) {
        const double phi = rng.uniform(1e-12, 3.141592653589793 - 1e-12);
        const double scale = std::pow(10.0, rng.uniform(-30, 30));
        const double s = std::sin(phi) * scale, d = std::cos(phi) * scale;
        const double got = approx_angle_over(s, d) * s;
        worst_over = std::max(worst_over, std::fabs(got - std::atan2(s, d)));
    }
    EXPECT_LE(worst_over, geom::atan_unit_error + 1e-12) << "worst " << worst_over;
}

// The filter answers "outside" only below pi less the margin. The margin
// grows with the corners and passes pi at about 2,500: from there no length
// is certainly below it, however small (lo * lo would be positive again).
TEST(InsideFilterBounds, NoCertainOutsideOnceTheMarginPassesPi) {
    int first = 3;
    while (geom::pi_double - geom::filter_allowance(first) > 0.0) first++;
    EXPECT_GT(first, 2000);
    EXPECT_LT(first, 3000);
    const struct {
        int n;
        double a2;
        int answer;
    } rows[] = {
        {3, 0.0, 0},
        {first - 1, 0.0, 0},
        {first, 0.0, -1},
        {first, 1e-300, -1},
        {first + 1, 0.0, -1},
        {10000, 1.0, -1},
        {10000, 1e6, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(geom::filter_decide(r.n, r.a2), r.answer) << r.n << " corners, " << r.a2;
}

TEST(InsideFilterBounds, AnOverflowingReciprocalIsLeftToTheExactRules) {
    // Two corners 1e-20 from the point: the cross product of their edge is
    // about 5e-40 long and its float reciprocal overflows. With every cross
    // component nonzero the term is infinite and the exact answer is 1,
    // whatever the other edges do; with a zero component it holds 0 * inf =
    // NaN and the answer is 0. The filter must defer on both.
    const Vector o = vec(0, 0, 0);
    const struct {
        const char* what;
        Vector tri[3];
        bool infinite;
        int inside;
    } rows[] = {
        {"every component nonzero: +inf",
         {vec(1e-20f, 2e-20f, 3e-21f), vec(-2e-20f, 1e-20f, 5e-21f), vec(1, 1, 1)},
         true,
         1},
        {"a zero component: NaN", {vec(1e-20f, 2e-20f, 0), vec(-2e-20f, 1e-20f, 0), vec(1, 1, 1)}, false, 0},
    };
    for (const auto& r : rows) {
        Vector v1, v2, c;
        geom::sub(&v1, &o, &r.tri[0]);
        geom::sub(&v2, &o, &r.tri[1]);
        geom::cross(&c, &v1, &v2);
        ASSERT_TRUE(std::isinf(1.0f / geom::mag(&c))) << r.what;
        const float len = poly_inside_length(r.tri, 3, &o);
        EXPECT_EQ(std::isinf(len) && len > 0, r.infinite) << r.what << ": length " << len;
        EXPECT_EQ(std::isnan(len), !r.infinite) << r.what << ": length " << len;
        EXPECT_EQ(poly_inside_exact(r.tri, 3, &o), r.inside) << r.what;
        EXPECT_EQ(poly_inside_filter(r.tri, 3, &o), -1) << r.what;
        EXPECT_EQ(poly_inside(r.tri, 3, &o), r.inside) << r.what;
        double a2[2];
        bool ok[2];
        geom::filter_length2_two(r.tri, 3, &o, &o, a2, ok);
        EXPECT_FALSE(ok[0] || ok[1]) << r.what;
    }
}

// One edge's exact term, by the exact rules' operations.
Vector exact_term(const Vector& v1, const Vector& v2) {
    Vector cross;
    geom::cross(&cross, &v1, &v2);
    const float magcross = geom::mag(&cross);
    if (magcross > 0) geom::scale(&cross, 1.0f / magcross);
    geom::scale(&cross, geom::angle(&v1, &v2));
    return cross;
}

TEST(InsideFilterBounds, ExactTermStaysWithinAThousandthOfTheApproximation) {
    // For edges that pass the filter's checks the exact term and the double
    // approximation differ by less than 1e-3 (the per-edge bound of the error
    // analysis in inside_filter.cpp; the filter allows 0.001 an edge and one edge more). Near-parallel and
    // near-opposite offsets are drawn on purpose: that is where the exact
    // arc cosine is least accurate.
    const std::uint64_t seed = geomtest::test_seed(0xF1173001);
    Rng rng(seed);
    double worst = 0;
    long checked = 0;
    const long rounds = geomtest::test_rounds(400000);
    for (long k = 0; k < rounds; k++) {
        const double scale = std::pow(10.0, rng.uniform(-19, 14));
        Vector v1 = vec((float)(rng.uniform(-1, 1) * scale), (float)(rng.uniform(-1, 1) * scale),
                        (float)(rng.uniform(-1, 1) * scale));
        Vector v2;
        const int mode = k % 4;
        if (mode == 0) {
            v2 = vec((float)(rng.uniform(-1, 1) * scale), (float)(rng.uniform(-1, 1) * scale),
                     (float)(rng.uniform(-1, 1) * scale));
        } else {
            // Along v1 (mode 1) or against it (mode 2, 3), with a small sideways part.
            const double f = (mode == 1 ? 1 : -1) * rng.uniform(0.1, 10);
            const double side = std::pow(10.0, rng.uniform(mode == 3 ? -3 : -9, -1)) * scale;
            v2 = vec((float)(v1.x * f + rng.uniform(-1, 1) * side), (float)(v1.y * f + rng.uniform(-1, 1) * side),
                     (float)(v1.z * f + rng.uniform(-1, 1) * side));
        }
        const double x1 = v1.x, y1 = v1.y, z1 = v1.z, x2 = v2.x, y2 = v2.y, z2 = v2.z;
        const double n1 = x1 * x1 + y1 * y1 + z1 * z1, n2 = x2 * x2 + y2 * y2 + z2 * z2;
        if (!(n1 >= 1e-40 && n1 <= 1e30 && n2 >= 1e-40 && n2 <= 1e30)) continue;
        const double cx = y1 * z2 - z1 * y2, cy = z1 * x2 - x1 * z2, cz = x1 * y2 - y1 * x2;
        const double c2 = cx * cx + cy * cy + cz * cz;
        const double d = x1 * x2 + y1 * y2 + z1 * z2;
        if (c2 < 1e-60) continue;
        // Deliberately not skipping the near-edge case (sin < 1e-3, d < 0): the
        // bound holds there too; the filter leaves it out only as a margin.
        const double s = std::sqrt(c2);
        const double th = approx_angle_over(s, d) * s;
        const Vector t = exact_term(v1, v2);
        const double ex = t.x - cx / s * th, ey = t.y - cy / s * th, ez = t.z - cz / s * th;
        const double err = std::sqrt(ex * ex + ey * ey + ez * ez);
        worst = std::max(worst, err);
        checked++;
        if (err >= 1e-3) {
            ADD_FAILURE() << label("term", seed, k) << ": error " << err;
            break;
        }
    }
    EXPECT_GT(checked, geomtest::test_rounds(300000));
    RecordProperty("worst_term_error", std::to_string(worst));
    std::printf("worst per-edge difference between exact and approximate term: %.3g (bound 1e-3, allowance 0.001 an edge)\n",
                worst);
}

// ---------------------------------------------------------------- the margins

// The inputs where the filter's approximate length A is farthest from the
// exact length L, searched for. An edge's exact angle errs most where the
// point lies on the edge's line beyond its ends: cos_theta rounds to
// 1 - 2^-23 (an angle of 4.9e-4) or to 1 (an angle of 0) whatever the true
// angle, and the error points along the cross product, which the last bits
// of the offsets turn one way or the other. Corners zigzagging along one ray
// from the point give as many such edges as the polygon likes; two corners
// off the ray's plane, raised until the exact length falls through pi, put
// those errors, all turned one way, where the answer changes. Beside them:
// points next to an edge's segment (the angle near pi, just outside the
// margin left to the exact rules), next to a corner, and just inside the far
// test's ball, at every scale from 1e-19 to 1e13 and far from the origin.
enum class margin_family { ray, near_edge, near_corner, near_far_ball };

struct margin_search {
    double worst_share = 0;  // the largest |L - A| seen, as a share of the allowance
    long checked = 0;        // inputs the filter summed
    long tenth_wrong = 0;    // inputs a tenth of the allowance would answer wrongly
    int failures = 0;
};

// |L - A| as a share of the allowance; -1 where the filter leaves the point
// to the exact rules by its checks.
double gap_share(const std::vector<Vector>& poly, const Vector& v) {
    const int n = static_cast<int>(poly.size());
    double a2;
    if (!geom::filter_length2(poly.data(), n, &v, &a2)) return -1;
    const double len = poly_inside_length(poly.data(), n, &v);
    return std::isfinite(len) ? std::fabs(len - std::sqrt(a2)) / geom::filter_allowance(n) : -1;
}

// One input: every answer the filter gives must be the exact rules'. Records
// how far A is from L, and whether A lies beyond a tenth of the allowance on
// the other side of pi from the exact answer.
void measure_gap(const std::vector<Vector>& poly, const Vector& v, margin_search* m, const std::string& what) {
    const int n = static_cast<int>(poly.size());
    double a2;
    if (!geom::filter_length2(poly.data(), n, &v, &a2)) return;
    const double len = poly_inside_length(poly.data(), n, &v);
    if (!std::isfinite(len)) return;
    const int exact = poly_inside_exact(poly.data(), n, &v);
    const int filter = poly_inside_filter(poly.data(), n, &v);
    if (filter >= 0 && filter != exact && ++m->failures <= 5)
        ADD_FAILURE() << what << ": filter " << filter << " but exact " << exact << " (length " << len
                      << ", approximation " << std::sqrt(a2) << ")";
    const double approx = std::sqrt(a2), allowance = geom::filter_allowance(n);
    m->checked++;
    m->worst_share = std::max(m->worst_share, std::fabs(len - approx) / allowance);
    const double tenth = allowance / 10;
    if ((exact == 1 && approx < geom::pi_double - tenth) || (exact == 0 && approx > geom::pi_double + tenth))
        m->tenth_wrong++;
}

// A float a few last places from x, a step at a time.
float stepped(float x, int steps) {
    for (; steps > 0; steps--) x = std::nextafter(x, kInf);
    for (; steps < 0; steps++) x = std::nextafter(x, -kInf);
    return x;
}

// Corners along the ray from o in the direction (cos a, sin a, 0), at
// distances from 0.5 to 3 times scale: each next corner is the one of a few
// hundred near candidates whose edge from the corner before has the largest
// exact angle with its cross product turned up (or down).
std::vector<Vector> ray_corners(Rng& rng, const Vector& o, double a, double scale, int count, bool up) {
    std::vector<Vector> corners;
    for (int i = 0; i < count; i++) {
        float best = -1;
        Vector chosen{};
        for (int t = 0; t < (i == 0 ? 1 : 300); t++) {
            const double r = rng.uniform(0.5, 3) * scale;
            const Vector q = vec(stepped(static_cast<float>(o.x + std::cos(a) * r), rng.range(-3, 3)),
                                 stepped(static_cast<float>(o.y + std::sin(a) * r), rng.range(-3, 3)), o.z);
            if (i == 0) {
                chosen = q;
                break;
            }
            Vector v1, v2, c;
            geom::sub(&v1, &o, &corners.back());
            geom::sub(&v2, &o, &q);
            geom::cross(&c, &v1, &v2);
            if (c.z == 0 || (c.z > 0) != up) continue;
            const float angle = geom::angle(&v1, &v2);
            if (angle > best) {
                best = angle;
                chosen = q;
            }
        }
        if (i > 0 && best < 0) return {};
        corners.push_back(chosen);
    }
    return corners;
}

// The ray family: the zigzag and two corners lifted by h, h searched by
// halving for the last float steps where the exact answer is 1 and 0.
void search_ray(Rng& rng, const Vector& o, double scale, margin_search* m, const std::string& what) {
    const double a = rng.uniform(0, 2 * 3.141592653589793);
    const std::vector<Vector> zigzag = ray_corners(rng, o, a, scale, rng.range(2, 6), rng.coin());
    if (zigzag.empty()) return;
    const double a1 = a + 2.0944 + rng.uniform(-0.3, 0.3), a2 = a + 4.1888 + rng.uniform(-0.3, 0.3);
    const double r1 = scale * rng.uniform(1, 3), r2 = scale * rng.uniform(1, 3);
    auto lifted = [&](double h) {
        std::vector<Vector> p = zigzag;
        p.push_back(vec(static_cast<float>(o.x + std::cos(a1) * r1), static_cast<float>(o.y + std::sin(a1) * r1),
                        static_cast<float>(o.z + h)));
        p.push_back(vec(static_cast<float>(o.x + std::cos(a2) * r2), static_cast<float>(o.y + std::sin(a2) * r2),
                        static_cast<float>(o.z + h)));
        return p;
    };
    double lo = 0, hi = 1000 * scale;
    const std::vector<Vector> low = lifted(lo), high = lifted(hi);
    if (!poly_inside_exact(low.data(), static_cast<int>(low.size()), &o) ||
        poly_inside_exact(high.data(), static_cast<int>(high.size()), &o))
        return;
    for (int k = 0; k < 200; k++) {
        const double mid = (lo + hi) / 2;
        if (static_cast<float>(o.z + mid) == static_cast<float>(o.z + lo) ||
            static_cast<float>(o.z + mid) == static_cast<float>(o.z + hi))
            break;
        const std::vector<Vector> p = lifted(mid);
        (poly_inside_exact(p.data(), static_cast<int>(p.size()), &o) ? lo : hi) = mid;
    }
    measure_gap(lifted(lo), o, m, what);
    measure_gap(lifted(hi), o, m, what);
}

// The other families: a random triangle or polygon about o and a point placed
// by the family, then a short climb: a random coordinate of the point moved a
// few last places, kept when the gap grows.
void search_near(Rng& rng, margin_family family, const Vector& o, double scale, margin_search* m,
                 const std::string& what) {
    const int n = family == margin_family::near_far_ball ? 3 : rng.range(3, 8);
    std::vector<Vector> poly;
    for (int i = 0; i < n; i++)
        poly.push_back(vec(static_cast<float>(o.x + rng.uniform(-1, 1) * scale),
                           static_cast<float>(o.y + rng.uniform(-1, 1) * scale),
                           static_cast<float>(o.z + rng.uniform(-0.3, 0.3) * scale)));
    const Vector& p0 = poly[0];
    const Vector& p1 = poly[1];
    Vector v;
    if (family == margin_family::near_edge) {
        // Off the middle of the first edge by a share of its length that
        // makes sin(theta) from 1e-3 to 1e-2.
        const double share = std::pow(10.0, rng.uniform(-3, -2)) / 4;
        const double len = std::sqrt(std::pow(p1.x - (double)p0.x, 2) + std::pow(p1.y - (double)p0.y, 2));
        const double ux = -(p1.y - (double)p0.y) / len, uy = (p1.x - (double)p0.x) / len;
        v = vec(static_cast<float>((p0.x + (double)p1.x) / 2 + ux * share * len),
                static_cast<float>((p0.y + (double)p1.y) / 2 + uy * share * len),
                static_cast<float>((p0.z + (double)p1.z) / 2));
    } else if (family == margin_family::near_corner) {
        v = vec(stepped(p0.x, rng.range(-40, 40)), stepped(p0.y, rng.range(-40, 40)), stepped(p0.z, rng.range(-40, 40)));
    } else {
        // Just inside the far test's ball, in any direction.
        const geom::far_sphere ball = geom::far_ball(poly.data());
        const double d = std::sqrt(ball.limit2) * rng.uniform(0.9, 1.0);
        const double dx = rng.uniform(-1, 1), dy = rng.uniform(-1, 1), dz = rng.uniform(-1, 1);
        const double dl = std::sqrt(dx * dx + dy * dy + dz * dz);
        v = vec(static_cast<float>(ball.mx + dx / dl * d), static_cast<float>(ball.my + dy / dl * d),
                static_cast<float>(ball.mz + dz / dl * d));
    }
    double here = gap_share(poly, v);
    for (int step = 0; step < 12; step++) {
        measure_gap(poly, v, m, what);
        Vector w = v;
        float* c = rng.range(0, 2) == 0 ? &w.x : rng.coin() ? &w.y : &w.z;
        *c = stepped(*c, rng.range(-4, 4));
        const double there = gap_share(poly, w);
        if (there > here) {
            v = w;
            here = there;
        }
    }
}

TEST(InsideFilterMargins, TheWidestGapsAreFoundAndEveryAnswerHolds) {
    const std::uint64_t seed = geomtest::test_seed(0xF1173008);
    Rng rng(seed);
    const struct {
        const char* what;
        margin_family family;
    } rows[] = {
        {"corners along a ray from the point", margin_family::ray},
        {"point next to an edge's segment", margin_family::near_edge},
        {"point next to a corner", margin_family::near_corner},
        {"point just inside the far test's ball", margin_family::near_far_ball},
    };
    margin_search all;
    const long rounds = geomtest::test_rounds(3000);
    for (const auto& row : rows) {
        margin_search m;
        for (long k = 0; k < rounds && m.failures == 0; k++) {
            // Every scale from 1e-19 to 1e13, half of them far from the origin.
            const double scale = std::pow(10.0, rng.uniform(-19, 13));
            const double off = rng.coin() ? 0.0 : scale * std::pow(10.0, rng.uniform(0, 4));
            const Vector o = vec(static_cast<float>(off), static_cast<float>(-off / 3), static_cast<float>(off / 7));
            const std::string what = label(row.what, seed, k);
            if (row.family == margin_family::ray)
                search_ray(rng, o, scale, &m, what);
            else
                search_near(rng, row.family, o, scale, &m, what);
        }
        std::printf("%s: %ld inputs, widest gap %.3f of the allowance, %ld a tenth of it would answer wrongly\n",
                    row.what, m.checked, m.worst_share, m.tenth_wrong);
        EXPECT_GT(m.checked, rounds / 2) << row.what;
        all.worst_share = std::max(all.worst_share, m.worst_share);
        all.tenth_wrong += m.tenth_wrong;
        all.failures += m.failures;
    }
    EXPECT_EQ(all.failures, 0);
    // The margin is pinned: the gap reaches past a tenth of the allowance,
    // on inputs across the threshold, where a margin ten times smaller would
    // answer wrongly.
    EXPECT_GT(all.worst_share, 0.1);
    EXPECT_GT(all.tenth_wrong, 0);
}

// The distance from the centroid, in units of R (its largest distance to a
// corner), beyond which the geometry proves a point outside: each edge then
// subtends at most 2 asin(R / D), and its exact term is at most that plus
// 1.2e-3, so the exact length (with 2e-6 of float additions) is below
// pi - 0.01 once 3 (1 + 2e-6) (2 asin(R / D) + 1.2e-3) is (inside_filter.h).
double proven_far_distance() {
    const double half_angle = ((3.141592653589793 - 0.01) / (3 * (1 + 2e-6)) - 1.2e-3) / 2;
    return 1 / std::sin(half_angle);
}

// The far test's range, taken on floats: the same answers as the bound on
// their values in double, at the bound and past it, in any coordinate of
// any corner.
TEST(InsideFilterBounds, FarTestRangeIsTheBoundOnTheValues) {
    const float top = geom::far_max_float;
    const float past = std::nextafter(top, kInf);
    const float values[] = {0.0f, 1.0f, top, -top, past, -past, kInf, -kInf, kNaN, 1e-30f};
    for (float x : values) {
        const bool want = std::fabs(static_cast<double>(x)) <= geom::far_max_coord;
        for (int corner = 0; corner < 3; corner++) {
            for (int axis = 0; axis < 3; axis++) {
                Vector tri[3] = {vec(1, 2, 3), vec(-4, 5, 6), vec(7, -8, 9)};
                float* at[3] = {&tri[corner].x, &tri[corner].y, &tri[corner].z};
                *at[axis] = x;
                EXPECT_EQ(geom::far_test_range(tri, 3), want) << x << " at corner " << corner << ", axis " << axis;
            }
        }
    }
}

TEST(InsideFilterBounds, FarFromATriangleOnlyWhereTheGeometryProvesIt) {
    // Around triangles of all shapes (thin, degenerate, repeated corners), in
    // every direction and at the ends of the far test's scale range, points
    // are placed at the distance the geometry proves (about 2.008 R), not at
    // the far test's own threshold: a little nearer, the far test must not
    // claim them; farther, where it claims them, the exact length is below
    // pi - 0.01.
    const std::uint64_t seed = geomtest::test_seed(0xF1173006);
    Rng rng(seed);
    const double proven = proven_far_distance();
    EXPECT_NEAR(proven, 2.008, 0.001);
    double worst = 0;
    long fired = 0, nearer = 0;
    const long rounds = geomtest::test_rounds(300000);
    for (long k = 0; k < rounds; k++) {
        const double scale = std::pow(10.0, rng.uniform(-5, 13.5));
        const double off = rng.coin() ? 0.0 : scale * std::pow(10.0, rng.uniform(0, 3)) * (rng.coin() ? 1 : -1);
        Vector tri[3];
        for (Vector& c : tri)
            c = vec((float)(off + rng.uniform(-1, 1) * scale), (float)(off + rng.uniform(-1, 1) * scale),
                    (float)(rng.uniform(-1, 1) * scale));
        const int mode = static_cast<int>(k % 4);
        if (mode == 1) tri[2] = lerp(tri[0], tri[1], rng.uniform(-1, 2));  // on a line
        if (mode == 2) tri[1] = tri[0];                                     // repeated corner
        const double mx = (tri[0].x + (double)tri[1].x + tri[2].x) / 3, my = (tri[0].y + (double)tri[1].y + tri[2].y) / 3,
                     mz = (tri[0].z + (double)tri[1].z + tri[2].z) / 3;
        double r2 = 0;
        for (const Vector& c : tri)
            r2 = std::max(r2, (c.x - mx) * (c.x - mx) + (c.y - my) * (c.y - my) + (c.z - mz) * (c.z - mz));
        double dx = rng.uniform(-1, 1), dy = rng.uniform(-1, 1), dz = mode == 3 ? 0.0 : rng.uniform(-1, 1);
        const double dl = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dl < 1e-3 || r2 == 0) continue;
        auto at = [&](double dist) {
            return vec((float)(mx + dx / dl * dist), (float)(my + dy / dl * dist), (float)(mz + dz / dl * dist));
        };
        // Nearer than proven (by more than the rounding of the point to floats).
        const Vector inner = at(std::sqrt(r2) * proven * (1 - std::pow(10.0, rng.uniform(-4, -0.5))));
        if (geom::far_from_triangle(tri, &inner)) {
            ADD_FAILURE() << label("far", seed, k) << ": claimed at less than the proven distance";
            break;
        }
        nearer++;
        const Vector p = at(std::sqrt(r2) * proven * (1 + std::pow(10.0, rng.uniform(-7, 0.5))));
        if (!geom::far_from_triangle(tri, &p)) continue;
        fired++;
        const float len = poly_inside_length(tri, 3, &p);
        ASSERT_EQ(poly_inside_exact(tri, 3, &p), 0) << label("far", seed, k);
        if (std::isnan(len)) continue;
        worst = std::max(worst, static_cast<double>(len));
        ASSERT_LT(len, 3.141592653589793 - 0.01) << label("far", seed, k);
    }
    // Beyond the proven distance the far test does its work.
    EXPECT_GT(fired, rounds / 10);
    std::printf("far from a triangle: %ld nearer than proven, none claimed; %ld claimed beyond, longest exact "
                "length %.4f\n",
                nearer, fired, worst);
}

// ---------------------------------------------------------------- differential

TEST(InsideFilterDifferential, WorkedExamplesAgree) {
    const std::vector<Vector> square = {vec(0, 0, 0), vec(1, 0, 0), vec(1, 1, 0), vec(0, 1, 0)};
    const std::vector<Vector> triangle = {vec(0, 0, 0), vec(4, 0, 0), vec(4, 4, 0)};
    const std::vector<Vector> chevron = {vec(0, 0, 0), vec(1, 1, 0), vec(2, 0, 0), vec(1, 3, 0)};
    const Vector square_pts[] = {vec(0.5f, 0.5f, 0), vec(2, 2, 0), vec(1, 0.5f, 0), vec(0.5f, 0.5f, 0.2f),
                                 vec(0.5f, 0.5f, 1)};
    const Vector tri_pts[] = {vec(3, 1, 0), vec(0, 0, 0), vec(4, 0, 0), vec(4, 4, 0), vec(2, 0, 0)};
    const Vector chev_pts[] = {vec(1, 1, 0), vec(0, 0, 0), vec(2, 0, 0), vec(1, 3, 0), vec(1, 0.25f, 0)};
    Tally t;
    for (const Vector& p : square_pts) agree(square.data(), 4, p, &t, "square");
    for (const Vector& p : tri_pts) agree(triangle.data(), 3, p, &t, "triangle");
    for (const Vector& p : chev_pts) agree(chevron.data(), 4, p, &t, "chevron");
    // The filter answers the clear cases itself...
    EXPECT_EQ(poly_inside_filter(square.data(), 4, &square_pts[0]), 1);
    EXPECT_EQ(poly_inside_filter(square.data(), 4, &square_pts[1]), 0);
    EXPECT_EQ(poly_inside_filter(triangle.data(), 3, &tri_pts[0]), 1);
    // ...and leaves the points on edges, decided by last bits, to the exact rules.
    EXPECT_EQ(poly_inside_filter(square.data(), 4, &square_pts[2]), -1);
    EXPECT_EQ(poly_inside_filter(triangle.data(), 3, &tri_pts[4]), -1);
}

TEST(InsideFilterDifferential, ManySeededCasesAgree) {
    const std::uint64_t seed = geomtest::test_seed(0xF1173002);
    Rng rng(seed);
    Tally per_kind[kKinds];
    int failures = 0;
    const long rounds = geomtest::test_rounds(24000);
    for (long k = 0; k < rounds && failures < 10; k++) {
        const int kind = static_cast<int>(k % kKinds);
        const int n = rng.range(kind == 6 ? 1 : 3, 17);
        const std::vector<Vector> poly = random_case(rng, kind, n);
        const std::vector<Vector> pts = probe_points(rng, poly);
        const std::string what = label("inside", seed, k) + " kind " + std::to_string(kind);
        for (const Vector& p : pts) {
            if (!agree(poly.data(), static_cast<int>(poly.size()), p, &per_kind[kind], what)) failures++;
        }
        for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
            if (!agree_two(poly.data(), static_cast<int>(poly.size()), pts[i], pts[i + 1], what + " two")) failures++;
        }
        // The corner test's question: a corner against three consecutive corners.
        if (poly.size() >= 4) {
            const int i = rng.range(0, static_cast<int>(poly.size()) - 1);
            const int m = static_cast<int>(poly.size());
            const Vector tri[3] = {poly[i], poly[(i + 1) % m], poly[(i + 2) % m]};
            for (const Vector& p : poly)
                if (!agree(tri, 3, p, &per_kind[kind], what + " corner test")) failures++;
            for (std::size_t j = 0; j < poly.size(); j++) {
                const Vector& q = poly[(j + 1 + rng.range(0, m - 1)) % m];
                if (!agree_two(tri, 3, poly[j], q, what + " corner test two")) failures++;
            }
        }
    }
    for (int kind = 0; kind < kKinds; kind++) {
        const Tally& t = per_kind[kind];
        std::printf("kind %d: %ld cases, %.1f%% decided by the filter (portable %.1f%%)\n", kind, t.cases,
                    100.0 * t.decided / std::max(1L, t.cases), 100.0 * t.portable_decided / std::max(1L, t.cases));
        // The two forms of the filter compute the same doubles: they decide
        // the same cases.
        EXPECT_EQ(t.decided, t.portable_decided) << "kind " << kind;
    }
    // The filter does its job on ordinary polygons.
    EXPECT_GT(per_kind[0].decided, per_kind[0].cases / 2);
}

TEST(InsideFilterDifferential, ExtremesAtTheEdgesOfTheFilterRange) {
    // Polygons whose offsets from the point lie just inside the range the
    // filter takes (squared lengths up to 1e30, cross products' down to
    // 1e-60): it decides nearly every point there, and must decide as the
    // exact rules do. Just outside the range, or with a coordinate that is
    // not finite, it must leave every point to them.
    const struct {
        const char* what;
        double scale, offset;
        float poison;  // put in one corner's z when not 0
        bool decides;
    } rows[] = {
        {"offsets of 1e-14", 1e-14, 0, 0, true},
        {"offsets of 3e13", 3e13, 0, 0, true},
        {"1e6 across, 1e12 from the origin", 1e6, 1e12, 0, true},
        {"offsets of 1e-16, cross products below the range", 1e-16, 0, 0, false},
        {"offsets of 1e16, squares above the range", 1e16, 0, 0, false},
        {"subnormal offsets", 1e-40, 0, 0, false},
        {"a corner at infinity", 1, 0, kInf, false},
        {"a corner with a NaN", 1, 0, kNaN, false},
    };
    const std::uint64_t seed = geomtest::test_seed(0xF1173009);
    Rng rng(seed);
    const long rounds = geomtest::test_rounds(2000);
    for (const auto& row : rows) {
        Tally t;
        int failures = 0;
        for (long k = 0; k < rounds && failures < 5; k++) {
            const int n = rng.range(3, 17);
            const std::vector<geomtest::P2> p2 = geomtest::make_polygon2(rng, geomtest::Shape::convex, n);
            std::vector<Vector> poly;
            for (const geomtest::P2& q : p2)
                poly.push_back(vec((float)(row.offset + q.x * row.scale), (float)(row.offset + q.y * row.scale),
                                   (float)(rng.uniform(-0.1, 0.1) * row.scale)));
            if (row.poison != 0) poly[rng.range(0, n - 1)].z = row.poison;
            // The middle of the polygon, and points well outside it.
            double cx = 0, cy = 0;
            for (const geomtest::P2& q : p2) cx += q.x / n, cy += q.y / n;
            const Vector points[] = {
                vec((float)(row.offset + cx * row.scale), (float)(row.offset + cy * row.scale), 0),
                vec((float)(row.offset + 3 * row.scale), (float)(row.offset - 2 * row.scale), 0),
                vec((float)(row.offset - 2.5 * row.scale), (float)(row.offset + rng.uniform(-1, 1) * row.scale),
                    (float)(rng.uniform(-1, 1) * row.scale)),
            };
            for (const Vector& p : points) {
                if (!agree(poly.data(), n, p, &t, label(row.what, seed, k))) failures++;
                if (!row.decides && poly_inside_filter(poly.data(), n, &p) != -1) {
                    ADD_FAILURE() << label(row.what, seed, k) << ": decided outside the filter's range";
                    failures++;
                }
            }
        }
        std::printf("%s: %ld cases, %.1f%% decided by the filter\n", row.what, t.cases,
                    100.0 * t.decided / std::max(1L, t.cases));
        if (row.decides) {
            EXPECT_GT(t.decided, t.cases * 9 / 10) << row.what;
        }
    }
}

TEST(InsideFilterDifferential, LongOutlinesAgree) {
    // More corners than the triangle stage ever passes (its array holds 17):
    // the inclusion test has no limit of its own.
    const std::uint64_t seed = geomtest::test_seed(0xF1173007);
    Rng rng(seed);
    Tally t;
    const int kinds[] = {1, 4, 7};
    const long rounds = geomtest::test_rounds(300);
    for (long k = 0; k < rounds && !::testing::Test::HasFailure(); k++) {
        const int kind = kinds[k % 3];
        const int n = rng.range(18, 90);
        const std::vector<Vector> poly = random_case(rng, kind, n);
        const std::vector<Vector> pts = probe_points(rng, poly);
        for (const Vector& p : pts) agree(poly.data(), static_cast<int>(poly.size()), p, &t, label("long", seed, k));
        for (std::size_t i = 0; i + 1 < pts.size(); i += 2)
            agree_two(poly.data(), static_cast<int>(poly.size()), pts[i], pts[i + 1], label("long two", seed, k));
    }
    EXPECT_GT(t.decided, t.cases / 4);
}

TEST(InsideFilterDifferential, SweepAcrossTheThreshold) {
    // Above the middle of a polygon the length falls through pi as the point
    // rises: sweep finely across the whole band where the filter has to choose
    // between deciding and deferring, on both sides of its allowance.
    const std::uint64_t seed = geomtest::test_seed(0xF1173003);
    Rng rng(seed);
    Tally t;
    const int rounds = static_cast<int>(geomtest::test_rounds(200));
    for (int k = 0; k < rounds && !::testing::Test::HasFailure(); k++) {
        const int n = rng.range(3, 17);
        const std::vector<Vector> poly = random_case(rng, k % 2 == 0 ? 0 : 4, n);
        // A point inside (the first centroid), then straight up along z.
        Vector base;
        geom::init(&base, 0, 0, 0);
        for (int i = 0; i < 3; i++) geom::add(&base, &base, &poly[i]);
        geom::scale(&base, 0.33333334f);
        double extent = 0;
        for (const Vector& v : poly)
            extent = std::max({extent, std::fabs(v.x - (double)base.x), std::fabs(v.y - (double)base.y)});
        for (int s = 0; s < 4000; s++) {
            const double h = extent * (s / 1000.0);
            const Vector p = vec(base.x, base.y, static_cast<float>(base.z + h));
            agree(poly.data(), n, p, &t, label("sweep", seed, k) + " step " + std::to_string(s));
        }
    }
    std::printf("sweep: %ld cases, %.1f%% decided by the filter\n", t.cases, 100.0 * t.decided / t.cases);
}

TEST(InsideFilterDifferential, PointsOnAndJustOffEdgesAgree) {
    // Points on an edge (rounded) and a few ulps off, seen against triangles
    // and polygons in general directions: the rounding rules decide these.
    const std::uint64_t seed = geomtest::test_seed(0xF1173004);
    Rng rng(seed);
    Tally t;
    const long rounds = geomtest::test_rounds(20000);
    for (long k = 0; k < rounds && !::testing::Test::HasFailure(); k++) {
        const int n = rng.range(3, 8);
        const std::vector<Vector> poly = random_case(rng, k % 2 == 0 ? 0 : 4, n);
        const int i = rng.range(0, n - 1);
        const Vector& a = poly[i];
        const Vector& b = poly[(i + 1) % n];
        const Vector on = lerp(a, b, rng.uniform());
        for (int u = 0; u < 6; u++) {
            agree(poly.data(), n, nudged(rng, on, u * u), &t, label("edge", seed, k));
        }
        // Beyond the ends of the edge, on its line.
        agree(poly.data(), n, lerp(a, b, 1.0 + rng.uniform(0, 1e-3)), &t, label("edge+", seed, k));
        agree(poly.data(), n, lerp(a, b, -rng.uniform(0, 1e-3)), &t, label("edge-", seed, k));
    }
}

// ---------------------------------------------------------------- whole runs

// remove_triangle as the command runs it, and on each kind of lanes this
// machine has.
using cut_function = int (*)(Vector*, int*, int*, int*);
template <cut_lanes kind>
int cut_on(Vector* poly, int* corner, int* polysize, int* tri) {
    return remove_triangle_on(kind, poly, corner, polysize, tri);
}
struct cut_form {
    const char* name;
    cut_lanes kind;
    cut_function cut;
};
std::vector<cut_form> cut_forms() {
    std::vector<cut_form> forms = {{"chosen", cut_lanes::portable, remove_triangle}};
    const cut_form each[] = {{"portable", cut_lanes::portable, cut_on<cut_lanes::portable>},
                             {"sse2", cut_lanes::sse2, cut_on<cut_lanes::sse2>},
                             {"avx2", cut_lanes::avx2, cut_on<cut_lanes::avx2>}};
    for (const cut_form& f : each)
        if (cut_lanes_available(f.kind)) forms.push_back(f);
    return forms;
}

void expect_same_run(std::vector<Vector> poly, const cut_form& form, const std::string& what, long* triangles) {
    std::vector<Vector> ref = poly;
    std::vector<int> corner(poly.size()), ref_corner(poly.size());
    for (std::size_t i = 0; i < poly.size(); i++) corner[i] = ref_corner[i] = static_cast<int>(i);
    int n_fast = static_cast<int>(poly.size()), n_ref = n_fast;
    for (int call = 0; call < 100; call++) {
        int t[3] = {-7, -7, -7}, rt[3] = {-7, -7, -7};
        const int r = form.cut(poly.data(), corner.data(), &n_fast, t);
        const int rr = remove_triangle_exact(ref.data(), ref_corner.data(), &n_ref, rt);
        ASSERT_EQ(r, rr) << what << " call " << call << " on " << form.name;
        ASSERT_EQ(n_fast, n_ref) << what << " call " << call << " on " << form.name;
        ASSERT_TRUE(t[0] == rt[0] && t[1] == rt[1] && t[2] == rt[2]) << what << " call " << call << " on " << form.name;
        ASSERT_EQ(corner, ref_corner) << what << " call " << call << " on " << form.name;
        for (std::size_t i = 0; i < poly.size(); i++)
            ASSERT_TRUE(same_bits(poly[i], ref[i])) << what << " call " << call << " corner " << i << " on " << form.name;
        if (r == 0) break;
        (*triangles)++;
    }
}

// Every form against the exact rules; triangles counts those of the first.
void expect_same_runs(const std::vector<Vector>& poly, const std::string& what, long* triangles) {
    long others = 0;
    bool first = true;
    for (const cut_form& form : cut_forms()) {
        expect_same_run(poly, form, what, first ? triangles : &others);
        first = false;
    }
}

TEST(InsideFilterDifferential, WholeRunsMatchTheExactOnlyVariant) {
    const std::uint64_t seed = geomtest::test_seed(0xF1173005);
    Rng rng(seed);
    long triangles = 0;
    const long rounds = geomtest::test_rounds(40000);
    for (long k = 0; k < rounds && !::testing::Test::HasFailure(); k++) {
        const int kind = static_cast<int>(k % kKinds);
        const int n = rng.range(kind == 6 ? 0 : 3, 17);
        const std::vector<Vector> poly = random_case(rng, kind, n);
        expect_same_runs(poly, label("run", seed, k) + " kind " + std::to_string(kind), &triangles);
    }
    EXPECT_GT(triangles, geomtest::test_rounds(100000));
}

TEST(InsideFilterDifferential, WorkedPolygonsMatchTheExactOnlyVariant) {
    long triangles = 0;
    const std::vector<std::vector<Vector>> polys = {
        {vec(0, 0, 0), vec(1, 0, 0), vec(1, 1, 0), vec(0, 1, 0)},
        {vec(0, 1, 0), vec(1, 1, 0), vec(1, 0, 0), vec(0, 0, 0)},
        {vec(0, 0, 0), vec(1, 1, 0), vec(2, 0, 0), vec(1, 3, 0)},
        {vec(0, 0, 0), vec(4, 0, 0), vec(4, 4, 0), vec(3, 1.5f, 0), vec(0, 4, 0)},
        {vec(0, 0, 0), vec(1, 0, 0), vec(2, 0, 0), vec(3, 0, 0)},
        {vec(0, 0, 0), vec(1, 0, 0), vec(1, 1, 1), vec(0, 1, 0)},
        {vec(2, 2, 2), vec(2, 2, 2), vec(2, 2, 2)},
    };
    for (const auto& p : polys) expect_same_runs(p, "example polygon", &triangles);
    EXPECT_EQ(triangles, 2 + 2 + 2 + 3 + 0 + 2 + 1);
}

// The machine lanes are the processor's widest: on one with AVX2 (where this
// build has that form) the test above holds the four-lane form, not only
// the two-lane one.
TEST(InsideFilterDifferential, EveryFormThisMachineHasIsHeld) {
    std::vector<std::string> names;
    for (const cut_form& f : cut_forms()) names.push_back(f.name);
    EXPECT_EQ(names.front(), "chosen");
    EXPECT_NE(std::find(names.begin(), names.end(), "portable"), names.end());
#if defined(__SSE2__)
    EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
#endif
#if ZOBRIX_AVX2_CUT
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_NE(std::find(names.begin(), names.end(), "avx2"), names.end());
    }
#endif
}

}  // namespace
