// The exact orientation and in-circle signs (geometry/predicates.h). Every
// answer is known exactly, so each test compares signs: with a table of cases
// worked out by hand; with the signs that follow from the geometry at the
// decision points (points exactly on a line or a circle, one coordinate then
// moved by one float step or to a far smaller or larger value); with the
// symmetries an exact sign has (arguments permuted, the shape scaled or
// moved by powers of two); and, where MPFR is found, with an exact MPFR
// evaluation on seeded sweeps of near-degenerate cases.
//
// The fixtures that claim to need the exact evaluation are checked to defeat
// the plain double formula (a wrong sign or zero), so that they keep testing
// what they are meant to. Seeds are printed on failure; set ZOBRIX_SEED to
// replay.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#if defined(ZOBRIX_HAVE_MPFR)
#include <mpfr.h>
#endif

#include "geometry/predicates.h"
#include "geometry/rounding_fence.h"
#include "geometry_test_support.h"

using geom::product;
using geomtest::Rng;
using geomtest::test_rounds;
using geomtest::test_seed;

namespace {

const float kMax = std::numeric_limits<float>::max();
const float kInf = std::numeric_limits<float>::infinity();
const float kMin = 0x1p-149f;  // the smallest subnormal
const float kSmall = 0x1p-60f;
const float kLarge = 0x1p60f;

int sign_of(double x) { return (x > 0) - (x < 0); }
int compare(double a, double b) { return (a > b) - (a < b); }

std::string show(const float* p, int n) {
    std::ostringstream out;
    out << std::hexfloat;
    for (int i = 0; i < n; ++i) out << (i ? " " : "") << p[i];
    return out.str();
}

int orient(const float* p) { return geom::orient2d(p[0], p[1], p[2], p[3], p[4], p[5]); }
int incircle(const float* p) { return geom::incircle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]); }

// The predicate of n coordinates: orient2d of 6, incircle of 8.
int predicate(const float* p, int n) { return n == 6 ? orient(p) : incircle(p); }

// The plain double formulas, without their error bounds, each product
// rounded on its own: the same formula under every build flag.
int double_orient(const float* p) {
    const double acx = static_cast<double>(p[0]) - p[4], bcx = static_cast<double>(p[2]) - p[4];
    const double acy = static_cast<double>(p[1]) - p[5], bcy = static_cast<double>(p[3]) - p[5];
    return sign_of(product(acx, bcy) - product(acy, bcx));
}

int double_incircle(const float* p) {
    double d[6];
    for (int i = 0; i < 6; ++i) d[i] = static_cast<double>(p[i]) - p[6 + i % 2];
    double det = 0;
    for (int k = 0; k < 3; ++k) {
        const double* a = d + 2 * k;
        const double* b = d + 2 * ((k + 1) % 3);
        const double* c = d + 2 * ((k + 2) % 3);
        const double lift = product(a[0], a[0]) + product(a[1], a[1]);
        det += product(lift, product(b[0], c[1]) - product(c[0], b[1]));
    }
    return sign_of(det);
}

// A float with 23 random bits below its leading one, its exponent drawn from
// [lo, hi] (values below 2^-126 round to a subnormal), and a random sign.
float random_float(Rng& r, int lo, int hi) {
    const float m = 1.0f + static_cast<float>(r.next() >> 41) * 0x1p-23f;
    const float f = std::ldexp(m, r.range(lo, hi));
    return r.coin() ? -f : f;
}

// f moved by k float steps.
float steps(float f, int k) {
    for (; k > 0; --k) f = std::nextafter(f, kInf);
    for (; k < 0; ++k) f = std::nextafter(f, -kInf);
    return f;
}

// Each coordinate moved by -1, 0 or 1 float steps, about one in three moved.
void jiggle(Rng& r, float* p, int n) {
    for (int i = 0; i < n; ++i)
        if (r.range(0, 2) == 0) p[i] = steps(p[i], r.coin() ? 1 : -1);
}

bool all_finite(const float* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// ---------------------------------------------------------------- the reference

#if defined(ZOBRIX_HAVE_MPFR)

// A float is a multiple of 2^-149 below 2^128: a difference of two fits 279
// bits, a product of four differences (and the sums of a few) 1120. Each
// operation's ternary value says whether it rounded; one that did fails the
// test, so the reference cannot be silently wrong.
constexpr mpfr_prec_t exact_bits = 1200;

struct mpfr_scratch {
    mpfr_t d[6], t, u, lift, acc;
};

void scratch_init(mpfr_scratch* s) {
    for (auto& v : s->d) mpfr_init2(v, exact_bits);
    mpfr_inits2(exact_bits, s->t, s->u, s->lift, s->acc, static_cast<mpfr_ptr>(nullptr));
}

void scratch_clear(mpfr_scratch* s) {
    for (auto& v : s->d) mpfr_clear(v);
    mpfr_clears(s->t, s->u, s->lift, s->acc, static_cast<mpfr_ptr>(nullptr));
}

void exact(int ternary) {
    if (ternary != 0) ADD_FAILURE() << "the MPFR reference rounded";
}

// The differences p[i] - p[origin + i % 2] for the first n coordinates.
void differences(mpfr_scratch* s, const float* p, int n, int origin) {
    for (int i = 0; i < n; ++i) {
        exact(mpfr_set_flt(s->d[i], p[i], MPFR_RNDN));
        exact(mpfr_set_flt(s->t, p[origin + i % 2], MPFR_RNDN));
        exact(mpfr_sub(s->d[i], s->d[i], s->t, MPFR_RNDN));
    }
}

// d[i] d[j+1] - d[j] d[i+1] into s->t.
void cross(mpfr_scratch* s, int i, int j) {
    exact(mpfr_mul(s->t, s->d[i], s->d[j + 1], MPFR_RNDN));
    exact(mpfr_mul(s->u, s->d[j], s->d[i + 1], MPFR_RNDN));
    exact(mpfr_sub(s->t, s->t, s->u, MPFR_RNDN));
}

int reference_orient(mpfr_scratch* s, const float* p) {
    differences(s, p, 4, 4);
    cross(s, 0, 2);
    return mpfr_sgn(s->t);
}

int reference_incircle(mpfr_scratch* s, const float* p) {
    differences(s, p, 6, 6);
    mpfr_set_zero(s->acc, 1);
    for (int k = 0; k < 3; ++k) {
        const int a = 2 * k, b = 2 * ((k + 1) % 3), c = 2 * ((k + 2) % 3);
        exact(mpfr_sqr(s->lift, s->d[a], MPFR_RNDN));
        exact(mpfr_sqr(s->u, s->d[a + 1], MPFR_RNDN));
        exact(mpfr_add(s->lift, s->lift, s->u, MPFR_RNDN));
        cross(s, b, c);
        exact(mpfr_mul(s->t, s->t, s->lift, MPFR_RNDN));
        exact(mpfr_add(s->acc, s->acc, s->t, MPFR_RNDN));
    }
    return mpfr_sgn(s->acc);
}

// Whether some coordinate difference the predicate forms is not exact in
// double, so that the exact evaluation needs its error terms.
bool some_difference_inexact(const float* p, int n, int origin) {
    mpfr_t a, b;
    mpfr_inits2(53, a, b, static_cast<mpfr_ptr>(nullptr));
    bool inexact = false;
    for (int i = 0; i < n && !inexact; ++i) {
        mpfr_set_flt(a, p[i], MPFR_RNDN);
        mpfr_set_flt(b, p[origin + i % 2], MPFR_RNDN);
        inexact = mpfr_sub(a, a, b, MPFR_RNDN) != 0;
    }
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
    return inexact;
}

#endif

// ---------------------------------------------------------------- fixtures

struct orient_case {
    const char* what;
    std::array<float, 6> p;
    int sign;
    bool beats_double;  // the plain double formula gives a wrong sign or zero
};

struct incircle_case {
    const char* what;
    std::array<float, 8> p;
    int sign;
    bool beats_double;
};

const orient_case orient_cases[] = {
    {"counter-clockwise", {0, 0, 1, 0, 0, 1}, 1, false},
    {"clockwise", {0, 0, 0, 1, 1, 0}, -1, false},
    {"on one line", {0, 0, 1, 1, 2, 2}, 0, false},
    {"two equal corners", {1, 2, 1, 2, 5, -3}, 0, false},
    {"three equal corners", {7, 7, 7, 7, 7, 7}, 0, false},
    {"signed zeros are zeros", {-0.0f, 0, 1, 0, 0, -0.0f}, 0, false},
    {"largest floats, no overflow", {-kMax, -kMax, kMax, -kMax, kMax, kMax}, 1, false},
    {"largest floats on one line", {-kMax, -kMax, 0, 0, kMax, kMax}, 0, false},
    {"subnormal corners", {0, 0, kMin, 0, 0, kMin}, 1, false},
    {"subnormal corners on one line", {kMin, kMin, 2 * kMin, 2 * kMin, 3 * kMin, 3 * kMin}, 0, false},
    {"2^-60 right of a line through -1 and 1", {-1, -1, 1, 1, kSmall, 0}, -1, true},
    {"2^-60 left of a line through -1 and 1", {-1, -1, 1, 1, 0, kSmall}, 1, true},
    {"1 right of a line through -2^60 and 2^60", {-kLarge, -kLarge, kLarge, kLarge, 1, 0}, -1, true},
    {"a step above 2^60 on a line through -2^-60 and 2^-60",
     {-kSmall, -kSmall, kSmall, kSmall, kLarge, steps(kLarge, 1)}, 1, true},
    {"2^60 on a line through -2^-60 and 2^-60", {-kSmall, -kSmall, kSmall, kSmall, kLarge, kLarge}, 0, false},
    // Every difference rounds by almost half a last place the way that makes
    // the double result wrong, by two thirds of its error bound: a filter
    // with half the bound answers it.
    {"double result wrong at 2/3 of its bound",
     {0x1.0005bp+0f, -0x1.000724p+0f, -0x1.0000fcp+0f, 0x1.00027p+0f, 0x1.93fc5cp-31f, 0x1.0afd26p-34f}, 1, true},
    {"double result wrong at 2/3 of its bound (2)",
     {0x1.000ebcp+0f, -0x1.000fdp+0f, -0x1.000c84p+0f, 0x1.000d98p+0f, 0x1.2f12ep-34f, 0x1.ccb552p-33f}, 1, true},
};

const incircle_case incircle_cases[] = {
    {"inside", {0, 0, 1, 0, 0, 1, 0.25f, 0.25f}, 1, false},
    {"outside", {0, 0, 1, 0, 0, 1, 2, 2}, -1, false},
    {"on the circle", {0, 0, 1, 0, 0, 1, 1, 1}, 0, false},
    {"clockwise corners flip the sign", {0, 0, 0, 1, 1, 0, 0.25f, 0.25f}, -1, false},
    {"corners on one line, left of it", {0, 0, 1, 0, 2, 0, 1, 1}, 1, false},
    {"corners on one line, right of it", {0, 0, 1, 0, 2, 0, 1, -1}, -1, false},
    {"two equal corners", {1, 2, 1, 2, 3, 4, 5, 7}, 0, false},
    {"the point on a corner", {1, 2, 3, 5, -4, 4, 1, 2}, 0, false},
    {"largest floats on one circle", {kMax, 0, 0, kMax, -kMax, 0, 0, -kMax}, 0, false},
    {"largest floats, centre inside", {kMax, 0, 0, kMax, -kMax, 0, 0, 0}, 1, false},
    {"largest floats, a step inside", {kMax, 0, 0, kMax, -kMax, 0, 0, -steps(kMax, -1)}, 1, false},
    {"subnormals on one circle", {5 * kMin, 0, 0, 5 * kMin, -5 * kMin, 0, 3 * kMin, -4 * kMin}, 0, false},
    {"subnormals, inside", {5 * kMin, 0, 0, 5 * kMin, -5 * kMin, 0, 3 * kMin, -3 * kMin}, 1, false},
    {"subnormals, outside", {5 * kMin, 0, 0, 5 * kMin, -5 * kMin, 0, 4 * kMin, -4 * kMin}, -1, false},
    // The circle about (1, 0) through the origin: a point 2^-60 off the
    // origin along the tangent is outside by 2^-120, along the radius inside.
    {"2^-60 along the tangent: outside", {1, -1, 2, 0, 1, 1, 0, kSmall}, -1, true},
    {"2^-60 along the radius: inside", {1, -1, 2, 0, 1, 1, kSmall, 0}, 1, true},
    {"radius 2^60, 2^-60 along the tangent", {kLarge, -kLarge, 2 * kLarge, 0, kLarge, kLarge, 0, kSmall}, -1, true},
    {"radius 2^60, 2^-60 along the radius", {kLarge, -kLarge, 2 * kLarge, 0, kLarge, kLarge, kSmall, 0}, 1, true},
    {"radius 2^60, on the circle", {kLarge, -kLarge, 2 * kLarge, 0, kLarge, kLarge, 0, 0}, 0, false},
    // Exactly cocircular corners, the point moved off the origin by a tiny
    // step almost along the tangent: the differences round so that the
    // double result is wrong, by a third of its error bound.
    {"double result wrong at 1/3 of its bound",
     {-0x1.2p+3f, -0x1.008p+9f, -0x1.2p+3f, -0x1.cp+2f, 0x1.efp+8f, -0x1.0ep+7f, -0x1.ed94ccp-40f, -0x1.722f98p-40f},
     1, true},
    {"double result wrong at 1/3 of its bound (2)",
     {-0x1.2p+6f, -0x1p+2f, -0x1p+3f, 0x1p+2f, -0x1.8p+6f, -0x1.2p+6f, 0x1.6c2758p-28f, -0x1.ad2e5ep-29f}, 1, true},
};

// Points exactly on a line: o + t v 2^k for three small integers t, with o
// close enough in magnitude to v 2^k that every coordinate is exact in double
// (then it is checked to be a float). False when one is not.
bool collinear_points(Rng& r, float* p) {
    const int k = r.range(-149, 110);
    const int vx = r.range(-9, 9), vy = r.range(-9, 9);
    const float ox = r.range(0, 2) == 0 ? 0.0f : random_float(r, k - 7, k + 20);
    const float oy = r.range(0, 2) == 0 ? 0.0f : random_float(r, k - 7, k + 20);
    const int t[3] = {r.range(-4, 4), r.range(-4, 4), r.range(-4, 4)};
    for (int i = 0; i < 3; ++i) {
        const double x = ox + std::ldexp(static_cast<double>(t[i] * vx), k);
        const double y = oy + std::ldexp(static_cast<double>(t[i] * vy), k);
        p[2 * i] = static_cast<float>(x);
        p[2 * i + 1] = static_cast<float>(y);
        if (p[2 * i] != x || p[2 * i + 1] != y) return false;
    }
    return all_finite(p, 6);
}

// The integer points of the circle of radius r about the origin, by angle.
std::vector<std::array<int, 2>> circle_points(int r) {
    std::vector<std::array<int, 2>> pts;
    for (int x = -r; x <= r; ++x)
        for (int y = -r; y <= r; ++y)
            if (x * x + y * y == r * r) pts.push_back({x, y});
    std::sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) {
        return std::atan2(a[1], a[0]) < std::atan2(b[1], b[0]);
    });
    return pts;
}

struct circle {
    float p[8];  // four points on it, counter-clockwise
    float cx, cy;
};

// Four points exactly on a circle about (cx, cy), counter-clockwise: integer
// points of a circle of radius 5, 25, 65 or 325, scaled by 2^k and moved by
// a centre close enough in magnitude that the sums are exact in double.
bool cocircular_points(Rng& r, circle* c) {
    static const std::vector<std::array<int, 2>> circles[] = {circle_points(5), circle_points(25),
                                                              circle_points(65), circle_points(325)};
    const auto& pts = circles[r.range(0, 3)];
    const int n = static_cast<int>(pts.size());
    int pick[4];
    for (int i = 0; i < 4; ++i) pick[i] = r.range(0, n - 1);
    std::sort(pick, pick + 4);
    if (std::adjacent_find(pick, pick + 4) != pick + 4) return false;
    const int k = r.range(-149, 110);
    c->cx = r.range(0, 2) == 0 ? 0.0f : random_float(r, k - 7, k + 14);
    c->cy = r.range(0, 2) == 0 ? 0.0f : random_float(r, k - 7, k + 14);
    for (int i = 0; i < 4; ++i) {
        const double x = c->cx + std::ldexp(static_cast<double>(pts[pick[i]][0]), k);
        const double y = c->cy + std::ldexp(static_cast<double>(pts[pick[i]][1]), k);
        c->p[2 * i] = static_cast<float>(x);
        c->p[2 * i + 1] = static_cast<float>(y);
        if (c->p[2 * i] != x || c->p[2 * i + 1] != y) return false;
    }
    return all_finite(c->p, 8);
}

// The sign of the power of a point of the circle after its coordinate x
// (centre coordinate m) became x2: (x2 - x)(x2 + x - 2m), whose sign is
// exact here when the centre coordinate or x is 0, or when x2 is a
// neighbour of x (x2 + x is then exact in double, and a rounded difference
// keeps its sign). 2 when none holds.
int power_sign(float x, float x2, float m) {
    if (m == 0) return compare(std::fabs(x2), std::fabs(x));
    if (x == 0) return sign_of(x2) * compare(x2, 2.0 * m);
    if (x2 == steps(x, 1) || x2 == steps(x, -1))
        return compare(x2, x) * sign_of((static_cast<double>(x2) + x) - 2.0 * m);
    return 2;
}

// The values a coordinate is moved to: its neighbours, and values of every
// size.
std::vector<float> moves_of(float x) {
    return {steps(x, 1), steps(x, -1), 0.0f,        kMin,    -kMin,   kSmall,
            -kSmall,     kLarge,       -kLarge,     0x1p-126f, 1.0f, -kMax};
}

// Near-degenerate orientation cases: three points on a line through two
// random ones (at one scale, or each at its own), rounded to floats, then
// jiggled by float steps.
void near_line(Rng& r, float* p) {
    for (;;) {
        const bool mixed = r.coin();
        const int e = r.range(-140, 120);
        for (int i = 0; i < 4; ++i) {
            const int ei = mixed ? r.range(-149, 125) : e;
            p[i] = random_float(r, ei, ei);
        }
        const double t = mixed && r.coin() ? std::ldexp(r.uniform(-1, 1), r.range(-60, 60)) : r.uniform(-2, 3);
        p[4] = static_cast<float>(p[0] + t * (static_cast<double>(p[2]) - p[0]));
        p[5] = static_cast<float>(p[1] + t * (static_cast<double>(p[3]) - p[1]));
        if (r.coin()) jiggle(r, p, 6);
        if (all_finite(p, 6)) return;
    }
}

// Near-degenerate in-circle cases: exactly cocircular points moved off their
// circle (one coordinate to a neighbour or a far value), or moved by a
// rounded translation, or a point put on the circle through three random
// ones and rounded.
void near_circle(Rng& r, float* p) {
    for (;;) {
        const int mode = r.range(0, 2);
        if (mode < 2) {
            circle c;
            if (!cocircular_points(r, &c)) continue;
            std::copy(c.p, c.p + 8, p);
            if (mode == 0) {
                const int i = r.range(0, 7);
                const std::vector<float> to = moves_of(p[i]);
                p[i] = to[static_cast<std::size_t>(r.range(0, static_cast<int>(to.size()) - 1))];
            } else {
                const float tx = random_float(r, -60, 100), ty = random_float(r, -60, 100);
                for (int i = 0; i < 8; i += 2) {
                    p[i] = static_cast<float>(static_cast<double>(p[i]) + tx);
                    p[i + 1] = static_cast<float>(static_cast<double>(p[i + 1]) + ty);
                }
            }
        } else {
            const bool mixed = r.coin();
            const int e = r.range(-140, 100);
            for (int i = 0; i < 6; ++i) {
                const int ei = mixed ? r.range(-149, 100) : e;
                p[i] = random_float(r, ei, ei);
            }
            // The circumcentre of a, b, c, relative to a.
            const double bx = static_cast<double>(p[2]) - p[0], by = static_cast<double>(p[3]) - p[1];
            const double cx = static_cast<double>(p[4]) - p[0], cy = static_cast<double>(p[5]) - p[1];
            const double den = 2 * (bx * cy - by * cx);
            const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            const double ux = (cy * b2 - by * c2) / den, uy = (bx * c2 - cx * b2) / den;
            const double angle = r.uniform(0, 6.283185307179586);
            const double radius = std::hypot(ux, uy);
            p[6] = static_cast<float>(p[0] + ux + radius * std::cos(angle));
            p[7] = static_cast<float>(p[1] + uy + radius * std::sin(angle));
            if (r.coin()) jiggle(r, p, 8);
        }
        if (all_finite(p, 8)) return;
    }
}

// The permutations of n points with their parities.
template <int N>
std::vector<std::pair<std::array<int, N>, int>> permutations() {
    std::array<int, N> a;
    for (int i = 0; i < N; ++i) a[i] = i;
    std::vector<std::pair<std::array<int, N>, int>> all;
    do {
        int inversions = 0;
        for (int i = 0; i < N; ++i)
            for (int j = i + 1; j < N; ++j) inversions += a[i] > a[j];
        all.push_back({a, inversions % 2 ? -1 : 1});
    } while (std::next_permutation(a.begin(), a.end()));
    return all;
}

// The sign must be that of every permutation of the points times its parity.
template <int N>
bool symmetric(const float* p, int sign, std::string* why) {
    static const auto perms = permutations<N>();
    for (const auto& [perm, parity] : perms) {
        float q[2 * N];
        for (int i = 0; i < N; ++i) {
            q[2 * i] = p[2 * perm[i]];
            q[2 * i + 1] = p[2 * perm[i] + 1];
        }
        if (predicate(q, 2 * N) != parity * sign) {
            *why = "permuted to " + show(q, 2 * N) + ": " + std::to_string(predicate(q, 2 * N));
            return false;
        }
    }
    return true;
}

// The points scaled by 2^j, where that is exact, must keep the sign; so must
// the points moved by an exact translation (2^j along x, -2^j along y).
bool invariant(const float* p, int n, int sign, std::string* why) {
    float q[8];
    for (int j = -300; j <= 300; j += 13) {
        bool exact = true;
        for (int i = 0; i < n && exact; ++i) {
            q[i] = std::ldexp(p[i], j);
            exact = std::isfinite(q[i]) && std::ldexp(q[i], -j) == p[i];
        }
        if (exact && predicate(q, n) != sign) {
            *why = "scaled by 2^" + std::to_string(j) + ": " + std::to_string(predicate(q, n));
            return false;
        }
    }
    for (int j = -149; j <= 127; j += 3) {
        const double shift = std::ldexp(1.0, j);
        bool exact = true;
        for (int i = 0; i < n && exact; ++i) {
            // Exact in double when the float is 0 or within 2^28 of the shift
            // in magnitude (the sum then spans at most 53 bits); then checked
            // to be a float.
            const double moved = static_cast<double>(p[i]) + (i % 2 ? -shift : shift);
            exact = (p[i] == 0 || std::abs(std::ilogb(p[i]) - j) <= 28) && static_cast<float>(moved) == moved;
            q[i] = static_cast<float>(moved);
        }
        if (exact && predicate(q, n) != sign) {
            *why = "moved by 2^" + std::to_string(j) + ": " + std::to_string(predicate(q, n));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- tests

TEST(PredicatesOrient2d, KnownSigns) {
#if defined(ZOBRIX_HAVE_MPFR)
    mpfr_scratch s;
    scratch_init(&s);
#endif
    for (const orient_case& c : orient_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(orient(c.p.data()), c.sign) << show(c.p.data(), 6);
        if (c.beats_double) {
            EXPECT_NE(double_orient(c.p.data()), c.sign) << "the fixture no longer needs the exact road";
        }
        std::string why;
        EXPECT_TRUE(symmetric<3>(c.p.data(), c.sign, &why)) << why;
        EXPECT_TRUE(invariant(c.p.data(), 6, c.sign, &why)) << why;
#if defined(ZOBRIX_HAVE_MPFR)
        EXPECT_EQ(reference_orient(&s, c.p.data()), c.sign) << "the table is wrong";
#endif
    }
#if defined(ZOBRIX_HAVE_MPFR)
    scratch_clear(&s);
#endif
}

TEST(PredicatesIncircle, KnownSigns) {
#if defined(ZOBRIX_HAVE_MPFR)
    mpfr_scratch s;
    scratch_init(&s);
#endif
    for (const incircle_case& c : incircle_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(incircle(c.p.data()), c.sign) << show(c.p.data(), 8);
        if (c.beats_double) {
            EXPECT_NE(double_incircle(c.p.data()), c.sign) << "the fixture no longer needs the exact road";
        }
        std::string why;
        EXPECT_TRUE(symmetric<4>(c.p.data(), c.sign, &why)) << why;
        EXPECT_TRUE(invariant(c.p.data(), 8, c.sign, &why)) << why;
#if defined(ZOBRIX_HAVE_MPFR)
        EXPECT_EQ(reference_incircle(&s, c.p.data()), c.sign) << "the table is wrong";
#endif
    }
#if defined(ZOBRIX_HAVE_MPFR)
    scratch_clear(&s);
#endif
}

// Exactly collinear points, then one coordinate moved anywhere: the
// determinant is linear in each coordinate, so it becomes the move times the
// coordinate's partial derivative, a difference of two other coordinates.
TEST(PredicatesOrient2d, PointsMovedOffALine) {
    const std::uint64_t seed = test_seed(0x6f7269656e74ull);
    Rng r(seed);
    // The partial derivative by each coordinate: p[i] - p[j] for {i, j}.
    const int partial[6][2] = {{3, 5}, {4, 2}, {5, 1}, {0, 4}, {1, 3}, {2, 0}};
    long cases = 0, beaten = 0, failures = 0;
    for (long round = 0; round < test_rounds(20000) && failures < 10; ++round) {
        float p[6];
        if (!collinear_points(r, p)) continue;
        ++cases;
        if (orient(p) != 0) {
            ADD_FAILURE() << "seed " << seed << ", on a line: " << show(p, 6) << " gives " << orient(p);
            ++failures;
        }
        for (int i = 0; i < 6; ++i)
            for (float to : moves_of(p[i])) {
                float q[6];
                std::copy(p, p + 6, q);
                q[i] = to;
                const int expected = compare(to, p[i]) * compare(p[partial[i][0]], p[partial[i][1]]);
                ++cases;
                beaten += double_orient(q) != expected;
                if (orient(q) != expected && failures++ < 10)
                    ADD_FAILURE() << "seed " << seed << ": " << show(q, 6) << " gives " << orient(q)
                                  << ", not " << expected;
            }
    }
    EXPECT_GT(cases, test_rounds(20000) * 10);
    // Many moves defeat the plain double formula: the exact road is taken.
    EXPECT_GT(beaten, cases / 200);
}

// Exactly cocircular points, counter-clockwise, then one coordinate moved: the
// sign is the side of the circle the point went to (the sign of its power),
// times the parity of its place among the arguments.
TEST(PredicatesIncircle, PointsMovedOffACircle) {
    const std::uint64_t seed = test_seed(0x636972636c65ull);
    Rng r(seed);
    long cases = 0, beaten = 0, failures = 0;
    for (long round = 0; round < test_rounds(20000) && failures < 10; ++round) {
        circle c;
        if (!cocircular_points(r, &c)) continue;
        ++cases;
        if (incircle(c.p) != 0) {
            ADD_FAILURE() << "seed " << seed << ", on a circle: " << show(c.p, 8) << " gives " << incircle(c.p);
            ++failures;
        }
        for (int i = 0; i < 8; ++i)
            for (float to : moves_of(c.p[i])) {
                const int power = power_sign(c.p[i], to, i % 2 ? c.cy : c.cx);
                if (power == 2) continue;
                float q[8];
                std::copy(c.p, c.p + 8, q);
                q[i] = to;
                const int expected = (i / 2) % 2 ? -power : power;
                ++cases;
                beaten += double_incircle(q) != expected;
                if (incircle(q) != expected && failures++ < 10)
                    ADD_FAILURE() << "seed " << seed << ": " << show(q, 8) << " gives " << incircle(q)
                                  << ", not " << expected;
            }
    }
    EXPECT_GT(cases, test_rounds(20000) * 10);
    EXPECT_GT(beaten, cases / 40);
}

// Near-degenerate cases, permuted, scaled and moved: without a reference,
// an evaluation that is not exact shows as a sign that changes when its
// roundings do.
TEST(PredicatesSymmetry, NearDegenerateCasesKeepTheirSignWhenPermutedScaledOrMoved) {
    const std::uint64_t seed = test_seed(0x73796d6dull);
    Rng r(seed);
    long failures = 0;
    for (long round = 0; round < test_rounds(20000) && failures < 10; ++round) {
        float p[8];
        std::string why;
        near_line(r, p);
        if (!symmetric<3>(p, orient(p), &why) || !invariant(p, 6, orient(p), &why)) {
            ADD_FAILURE() << "seed " << seed << ", orient2d " << show(p, 6) << " = " << orient(p) << ", " << why;
            ++failures;
        }
        near_circle(r, p);
        if (!symmetric<4>(p, incircle(p), &why) || !invariant(p, 8, incircle(p), &why)) {
            ADD_FAILURE() << "seed " << seed << ", incircle " << show(p, 8) << " = " << incircle(p) << ", " << why;
            ++failures;
        }
    }
}

#if defined(ZOBRIX_HAVE_MPFR)

TEST(PredicatesAgainstMpfr, NearDegenerateSweep) {
    const std::uint64_t seed = test_seed(0x6d706672ull);
    Rng r(seed);
    mpfr_scratch s;
    scratch_init(&s);
    const long rounds = test_rounds(150000);
    long failures = 0;
    long orient_beaten = 0, orient_tails = 0, incircle_beaten = 0, incircle_tails = 0;
    for (long round = 0; round < rounds && failures < 10; ++round) {
        float p[8];
        near_line(r, p);
        const int o = reference_orient(&s, p);
        if (double_orient(p) != o) {
            ++orient_beaten;
            orient_tails += some_difference_inexact(p, 4, 4);
        }
        if (orient(p) != o && failures++ < 10)
            ADD_FAILURE() << "seed " << seed << ", orient2d " << show(p, 6) << " = " << orient(p) << ", not " << o;

        near_circle(r, p);
        const int c = reference_incircle(&s, p);
        if (double_incircle(p) != c) {
            ++incircle_beaten;
            incircle_tails += some_difference_inexact(p, 6, 6);
        }
        if (incircle(p) != c && failures++ < 10)
            ADD_FAILURE() << "seed " << seed << ", incircle " << show(p, 8) << " = " << incircle(p) << ", not " << c;
    }
    scratch_clear(&s);
    // The sweep reaches the exact road often, with differences that are not
    // exact in double (so their error terms count) among them.
    EXPECT_GT(orient_beaten, rounds / 100);
    EXPECT_GT(orient_tails, rounds / 100);
    EXPECT_GT(incircle_beaten, rounds / 20);
    EXPECT_GT(incircle_tails, rounds / 20);
}

// The same near-degenerate shapes moved far from the origin, by 2^k in
// either axis and rounded to floats: the sign changes with the shape, and
// must follow the exact one.
TEST(PredicatesAgainstMpfr, ShapesTranslatedByPowersOfTwo) {
    const std::uint64_t seed = test_seed(0x7472616e73ull);
    Rng r(seed);
    mpfr_scratch s;
    scratch_init(&s);
    long failures = 0;
    for (long round = 0; round < test_rounds(300) && failures < 10; ++round) {
        float base[8], p[8];
        const bool circle_case = round % 2;
        if (circle_case)
            near_circle(r, base);
        else
            near_line(r, base);
        const int n = circle_case ? 8 : 6;
        for (int k = -60; k <= 126; k += 2) {
            const double sx = r.coin() ? std::ldexp(1.0, k) : -std::ldexp(1.0, k);
            const double sy = r.coin() ? std::ldexp(1.0, k) : -std::ldexp(1.0, k);
            for (int i = 0; i < n; ++i) p[i] = static_cast<float>(base[i] + (i % 2 ? sy : sx));
            if (!all_finite(p, n)) continue;
            const int want = circle_case ? reference_incircle(&s, p) : reference_orient(&s, p);
            const int got = circle_case ? incircle(p) : orient(p);
            if (got != want && failures++ < 10)
                ADD_FAILURE() << "seed " << seed << ", " << (circle_case ? "incircle " : "orient2d ") << show(p, n)
                              << " = " << got << ", not " << want;
        }
    }
    scratch_clear(&s);
}

#endif

}  // namespace
