// The angle's arc cosine, RN24(RN53(acos(c))), in two steps.
//
// Reduction (exact for a float c): acos(c) = pi/2 - asin(c) for |c| <= 1/2;
// above, acos(c) = 2 asin(z) and acos(-c) = pi - 2 asin(z) with
// z = sqrt((1 - |c|) / 2), where (1 - |c|) / 2 is an exact double. Either way
// asin is needed on [0, 1/2] only, and there it is a Taylor polynomial around
// the nearest node a = i/32 (|h| = |z - a| <= 1/64), with coefficients from
// acos_table.h (generated with MPFR by tools/acos_table_gen.cpp).
//
// Fast step: the polynomial to degree 9 in plain double (c[0..9] below).
// Truncation is below 2^-55 relative and the roundings add a few units in
// the last place of the double result (2.4 at most over millions of inputs
// compared with MPFR). The rule's double rounding can only differ from a
// plain rounding of that estimate if the true value lies within that error
// of a float midpoint (a 25-bit number, so a double). So the estimate is
// trusted only when it lies more than kGuardUlps = 1024 double units from
// every float midpoint, hundreds of times its error: then the exact value,
// its nearest double and the estimate all lie strictly between the same two
// midpoints and round to the same float. About one input in 2^18 goes on to
// the second step.
//
// Careful step: the same polynomial to degree 19 in double-double (pairs of
// doubles, Dekker's exact products without fused multiply-add), z's square
// root corrected to double-double, pi in double-double. Truncation stays
// below 2^-100 relative and so do the roundings (2^-104.8 at most over
// millions of inputs), so the pair (hi, lo) is within 2^-95 relative of
// acos(c) with room to spare. The result is then float(hi + lo): the double
// addition rounds the pair's exact sum to the nearest double and the cast
// rounds that to the nearest float, the very two roundings of the rule
// applied to a value 2^-95 away from the true one. They can differ only if a
// rounding boundary of RN24(RN53(.)) (a float midpoint plus or minus half a
// double unit) lies between the two, which over the 2^31 inputs is expected
// about 2^-38 times.
//
// Neither error estimate has to be taken on trust: tools/acos_check.cpp
// compares acos_float, and the careful step alone, with MPFR on every float
// in (-1, 1), and both give the rule's result for each one.

#include "geometry/acos_float.h"

#include "geometry/ieee_rules.h"
#include "geometry/rounding_fence.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/acos_table.h"

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "float and double expressions must be evaluated in their own precision (FLT_EVAL_METHOD 0)"
#endif

namespace {

using acos_table::kAsinHi;
using acos_table::kAsinLo;
using geom::product;
using acos_table::kTerms;

// pi and pi/2 as the nearest double plus the nearest double to the rest.
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;

// acos(x) = kBase[k] + kScale[k] * asin(z), k = 2 * (|x| > 1/2) + (x < 0).
constexpr double kBaseHi[4] = {kHalfPiHi, kHalfPiHi, 0.0, kPiHi};
constexpr double kBaseLo[4] = {kHalfPiLo, kHalfPiLo, 0.0, kPiLo};
constexpr double kScale[4] = {-1.0, 1.0, 2.0, -2.0};

// Distance from a float midpoint, in units of the estimate's last place,
// under which the fast estimate is not trusted (see the top of this file).
constexpr std::uint64_t kGuardUlps = 1024;

// A value hi + lo carried as two doubles, |lo| at most half a unit of hi.
struct Pair {
    double hi, lo;
};

// hi + lo == a + b exactly, hi the rounded sum.
inline Pair two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// The same when |a| >= |b| (or a is 0).
inline Pair fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: a == hi + lo, each half of at most 26 bits, so that the
// products of halves below are exact.
inline void split(double a, double& hi, double& lo) {
    // Fenced: t - a fused into one multiply-add would not split a.
    const double t = product(134217729.0, a);  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
}

// Dekker's product: hi + lo == a * b exactly (no fused multiply-add, which
// some platforms emulate wrongly or slowly). Exact while nothing underflows;
// where the values are tiny the lost part is far below what matters.
inline Pair two_prod(double a, double b) {
    const double p = product(a, b);
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

inline Pair pair_add(Pair a, Pair b) {
    const Pair s = two_sum(a.hi, b.hi);
    const Pair t = two_sum(a.lo, b.lo);
    Pair r = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(r.hi, r.lo + t.lo);
}

inline Pair pair_mul(Pair a, Pair b) {
    const Pair p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (product(a.hi, b.lo) + product(a.lo, b.hi)));
}

// The node for z in [0, 1/2]: i = round(32 z) with halves rounded up, from the
// exact 64 z, so that z lies in [(2i - 1)/64, (2i + 1)/64]. For i >= 1 that
// puts z within a factor 2 of a = i/32, which makes z - a exact (Sterbenz).
inline int node_of(double z) {
    return (static_cast<int>(z * 64.0) + 1) >> 1;
}

double asin_fast(double z) {
    const int i = node_of(z);
    const double h = z - i * (1.0 / 32);
    const double* c = kAsinHi[i];
    // Estrin's scheme: the same polynomial as Horner's rule with a shorter
    // chain of dependent operations. Every partial sum is dominated by its
    // first term, so its roundings stay within a few units of the result.
    // Every product is fenced, so that the guard's bound holds for the bits
    // computed, whatever the compiler would fuse.
    const double h2 = product(h, h);
    const double h4 = product(h2, h2);
    const double q0 = c[0] + product(c[1], h);
    const double q1 = c[2] + product(c[3], h);
    const double q2 = c[4] + product(c[5], h);
    const double q3 = c[6] + product(c[7], h);
    const double q4 = c[8] + product(c[9], h);
    const double r0 = q0 + product(q1, h2);
    const double r1 = q2 + product(q3, h2);
    return r0 + product(h4, r1 + product(h4, q4));
}

Pair asin_careful(Pair z) {
    const int i = node_of(z.hi);
    const Pair h = two_sum(z.hi - i * (1.0 / 32), z.lo);
    const double* hi = kAsinHi[i];
    const double* lo = kAsinLo[i];
    Pair p = {hi[kTerms - 1], lo[kTerms - 1]};
    for (int k = kTerms - 2; k >= 0; k--) {
        p = pair_add(pair_mul(p, h), Pair{hi[k], lo[k]});
    }
    return p;
}

// Results outside (-1, 1), where callers never ask: the arc cosine's values
// at the ends, and a NaN passed through.
inline float outside(float c) {
    if (c >= 1.0f) return 0.0f;
    if (c <= -1.0f) return static_cast<float>(kPiHi);
    return c;
}

inline bool inside(float c) {
    return c > -1.0f && c < 1.0f;
}

float careful(float c) {
    const double x = c;
    const double ax = std::fabs(x);
    Pair y;
    if (ax <= 0.5) {
        const Pair s = asin_careful(Pair{ax, 0.0});
        const Pair half_pi = {kHalfPiHi, kHalfPiLo};
        y = pair_add(half_pi, x < 0 ? s : Pair{-s.hi, -s.lo});
    } else {
        const double t = (1.0 - ax) * 0.5;  // exact: Sterbenz, then a halving
        // z = sqrt(t) to double-double: one correction step from the rounded
        // root, whose square is exact as a pair and close enough to t that
        // t - hi is exact.
        const double zh = std::sqrt(t);
        const Pair sq = two_prod(zh, zh);
        const double zl = ((t - sq.hi) - sq.lo) / (2.0 * zh);
        const Pair s = asin_careful(fast_two_sum(zh, zl));
        const Pair two_s = {2.0 * s.hi, 2.0 * s.lo};
        if (x > 0) {
            y = two_s;
        } else {
            y = pair_add(Pair{kPiHi, kPiLo}, Pair{-two_s.hi, -two_s.lo});
        }
    }
    // The double addition is the rounding to double, the cast the rounding to
    // float: both of the rule's roundings, from a value 2^-95 close to it.
    const double rounded = y.hi + y.lo;
    return static_cast<float>(rounded);
}

}  // namespace

float acos_float(float c) {
    if (!inside(c)) return outside(c);
    const double x = c;
    const double ax = std::fabs(x);
    // acos(x) = base + scale * asin(z): pi/2 -+ asin(|x|) inside [-1/2, 1/2],
    // 2 asin(z) or pi - 2 asin(z) outside. Looked up rather than branched
    // on, since the signs and sizes of successive cosines are random and a
    // mispredicted branch costs more than the square root computed on every
    // call. The scales are powers of two: their products are exact.
    const bool outer = ax > 0.5;
    const double root = std::sqrt((1.0 - ax) * 0.5);
    const double s = asin_fast(outer ? root : ax);
    const int k = (outer ? 2 : 0) + (x < 0 ? 1 : 0);
    const double y = kBaseHi[k] + (kScale[k] * s + kBaseLo[k]);
    // Float midpoints are the doubles whose low 29 fraction bits are exactly
    // 1 followed by 28 zeros; the low bits' distance from that pattern is the
    // distance to the nearest midpoint in units of y's last place.
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    const std::uint64_t low = bits & ((std::uint64_t{1} << 29) - 1);
    const std::uint64_t mid = std::uint64_t{1} << 28;
    const std::uint64_t distance = low > mid ? low - mid : mid - low;
    if (distance <= kGuardUlps) return careful(c);
    return static_cast<float>(y);
}

float acos_float_careful(float c) {
    if (!inside(c)) return outside(c);
    return careful(c);
}

const float* acos_near_one_table() {
    static const std::vector<float> table = [] {
        std::vector<float> t(acos_near_one_count + 1);
        for (int k = 0; k <= acos_near_one_count; k++)
            t[k] = acos_float(1.0f - static_cast<float>(k) * 0x1p-24f);
        return t;
    }();
    return table.data();
}
