#pragma once

// Inputs built at the decision points of the arithmetic's fast paths. Each
// fast path (vector_inline.h, extended.h) answers with double arithmetic
// where it can tell that the 64-bit rounding cannot matter, and hands the
// rest to exact integer code; it is right only where that guard is right.
// The values that test a guard lie next to a float midpoint (a tie of the
// rounding to float) or a double midpoint, closer than a double's or a
// 64-bit significand's last place: there, rounding once, or through 64 bits,
// or through double, each give another float.
//
// The builders take their freedom as plain numbers, so that the tests can
// draw them at random and the geometry fuzz target can take them from its
// bytes. Each returns false when the numbers given cannot make an exact
// input (a part out of the float range, say); then nothing is to be checked.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/vector.h"
#include "geometry/vector_inline.h"
#include "x87_reference.h"

namespace decision {

// The float midpoint above the finite float f >= 0: halfway between f and the
// next float up; for the largest float, the tie with infinity.
inline double midpoint_above(float f) {
    const float up = std::nextafter(f, std::numeric_limits<float>::infinity());
    if (!std::isfinite(up)) return static_cast<double>(f) + 0x1p103;
    return (static_cast<double>(f) + up) / 2;  // exact: 25 bits
}

inline bool is_float(double d) {
    return std::isfinite(d) && static_cast<double>(static_cast<float>(d)) == d;
}

// 2^e as a float, or 0 when out of the float range.
inline float power_of_two(int e) {
    if (e < -149 || e > 127) return 0.0f;
    return std::ldexp(1.0f, e);
}

// ---------------------------------------------------------------- the quotient

// The angle's quotient dot(v1, v2) / prod next to a float midpoint m: with
// v1 = (a, b, offset), v2 = (w, w, 1) and a + b = m u exactly, dot is
// m u w + offset, so the quotient is m (up to the 64-bit rounding of m u w,
// which has up to 73 bits) plus offset / prod, offset being m u w 2^-shift
// rounded to a float. shift from 40 to 80 runs from far beyond a double's
// last place to far below a 64-bit one. f picks the midpoint (above |f|),
// negative the sign of the quotient.
struct quotient_input {
    Vector v1, v2;
    double prod;
};

inline bool quotient_near_midpoint(float f, float u, float w, int shift, bool offset_down, bool negative,
                                   quotient_input* q) {
    if (!std::isfinite(f) || !std::isfinite(u) || !std::isfinite(w) || u == 0 || w == 0) return false;
    const double m = midpoint_above(std::fabs(f));
    const double mu = m * std::fabs(u);  // 49 bits: exact unless out of range
    const float a = static_cast<float>(mu);
    const double rest = mu - a;
    if (!std::isfinite(mu) || !is_float(a) || !is_float(rest) || (rest != 0 && std::fabs(rest) < 0x1p-126))
        return false;
    const double t = mu * std::fabs(w);
    const float offset = static_cast<float>(std::ldexp(t, -shift)) * (offset_down ? -1.0f : 1.0f);
    if (!std::isfinite(t) || offset == 0 || !std::isnormal(offset)) return false;
    const float sign = negative ? -1.0f : 1.0f;
    q->v1 = Vector{sign * a, sign * static_cast<float>(rest), sign * offset};
    q->v2 = Vector{std::fabs(w), std::fabs(w), 1.0f};
    q->prod = static_cast<double>(std::fabs(u)) * std::fabs(w);
    return true;
}

// ---------------------------------------------------------------- the root

// A double a few last places from m^2, m the float midpoint above |f|: its
// root lies next to m, closer than a double's last place.
inline bool square_near_midpoint(float f, int steps, double* d) {
    if (!std::isfinite(f)) return false;
    const double m = midpoint_above(std::fabs(f));
    const double s = m * m;  // 50 bits: exact where normal
    if (!std::isfinite(s) || s < 0x1p-1000) return false;
    *d = std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) + static_cast<std::uint64_t>(steps));
    return true;
}

// ---------------------------------------------------------------- the sums

// A vector whose squared length (x x + y y) + z z lies just above a double
// midpoint: y y is half a double's last place of x x (exact when that place
// has an even exponent) and z z about 2^-shift of x x. shift from 55 to 75
// runs across the 64-bit last place, where rounding through 64 bits decides
// the double: below it the sum is a tie and goes to the even double.
inline bool square_sum_near_double_midpoint(float x, int shift, Vector* v) {
    if (!std::isnormal(x)) return false;
    const double xx = static_cast<double>(x) * x;
    int e = 0;
    std::frexp(xx, &e);  // xx in [2^(e-1), 2^e)
    const int half_place = e - 1 - 53;
    if (half_place % 2 != 0) return false;
    const float y = power_of_two(half_place / 2);
    const int zz = e - 1 - shift;
    const float z = power_of_two((zz - (zz & 1)) / 2);
    if (!std::isnormal(y) || !std::isnormal(z)) return false;
    *v = Vector{x, y, z};
    return true;
}

// A cross product component next to a float midpoint m = f + h (h half the
// float's last place of f): the x component of v2 x v3 is F - c d with
// c d = -h (1 - 2^-2p) for F = f (m - h 2^-2p), or h (1 - 2^-2p) for F the
// float above f (m + h 2^-2p). p from 1 to 23 runs from a quarter of a
// float's place to far below a 64-bit one.
inline bool difference_near_midpoint(float f, int p, bool above, bool negative, Vector* v2, Vector* v3) {
    if (!std::isnormal(f) || p < 1 || p > 23) return false;
    const float a = std::fabs(f);
    const float up = std::nextafter(a, std::numeric_limits<float>::infinity());
    if (!std::isfinite(up)) return false;
    const float h = static_cast<float>((static_cast<double>(up) - a) / 2);
    const float c = h * (1.0f - std::ldexp(1.0f, -p));
    if (!std::isnormal(h) || !std::isnormal(c)) return false;
    const float sign = negative ? -1.0f : 1.0f;
    *v2 = Vector{1.0f, sign * (above ? up : a), sign * (above ? c : -c)};
    *v3 = Vector{1.0f, 1.0f + std::ldexp(1.0f, -p), 1.0f};
    return true;
}

// Products whose first 64-bit sum is a tie: p1 = a b, p2 = half the 64-bit
// last place of p1 (a product of two powers of two), p3 = 2^-shift of p1
// with either sign, which decides the tie only when it is not lost first.
inline bool products_at_a_sixty_four_bit_tie(float a, float b, int shift, bool down, Vector* v1, Vector* v2) {
    if (!std::isnormal(a) || !std::isnormal(b)) return false;
    const double p = static_cast<double>(a) * b;
    int e = 0;
    std::frexp(std::fabs(p), &e);  // |p| in [2^(e-1), 2^e)
    const int tie = e - 1 - 64;
    const float h1 = power_of_two(tie / 2), h2 = power_of_two(tie - tie / 2);
    const int third = e - 1 - shift;
    const float t1 = power_of_two(third / 2), t2 = power_of_two(third - third / 2);
    if (!std::isnormal(h1) || !std::isnormal(h2) || !std::isnormal(t1) || !std::isnormal(t2)) return false;
    *v1 = Vector{a, h1, down ? -t1 : t1};
    *v2 = Vector{b, p < 0 ? -h2 : h2, t2};
    return true;
}

// ---------------------------------------------------------------- the checks

#if ZOBRIX_X87_REFERENCE

// The shipped path against the x87 rules on one built input, and whether the
// input is one the guard must catch: the path without its guard (plain
// double arithmetic, or one rounding where the rules round twice) errs.
struct verdict {
    bool matches;
    bool decisive;
};

inline bool same_float(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b);
}

inline bool same_extended(const geom::extended& a, const geom::extended& b) {
    if (!geom::extended_finite(a) || !geom::extended_finite(b))
        return geom::extended_finite(a) == geom::extended_finite(b) && (a.significand != 0) == (b.significand != 0) &&
               (a.significand != 0 || a.negative == b.negative);
    return a.significand == b.significand && a.negative == b.negative &&
           (a.significand == 0 || a.exponent == b.exponent);
}

inline verdict check_quotient(const quotient_input& q) {
    const float want = static_cast<float>(x87::dot(&q.v1, &q.v2) / static_cast<x87::ext>(q.prod));
    const float plain = static_cast<float>(geom::extended_to_double(geom::dot(&q.v1, &q.v2)) / q.prod);
    return {same_float(geom::quotient_to_float(&q.v1, &q.v2, q.prod), want), !same_float(plain, want)};
}

inline verdict check_root(double d) {
    const float want = static_cast<float>(std::sqrt(static_cast<x87::ext>(d)));
    return {same_float(geom::extended_sqrt_to_float(d), want), !same_float(static_cast<float>(std::sqrt(d)), want)};
}

inline verdict check_length_square(const Vector& v) {
    const x87::ext x = v.x, y = v.y, z = v.z;
    const double want = static_cast<double>((x * x + y * y) + z * z);
    // The pair's high part is the double nearest the exact sum: one rounding.
    const double dx = v.x, dy = v.y, dz = v.z;
    double h, l;
    const bool decisive = geom::sum_of_products_pair(dx * dx, dy * dy, dz * dz, &h, &l) && h != want;
    return {geom::mag_square(&v) == want && same_float(geom::mag(&v), x87::mag(&v)), decisive};
}

inline verdict check_cross(const Vector& a, const Vector& b) {
    Vector c1, c2;
    geom::cross(&c1, &a, &b);
    x87::cross(&c2, &a, &b);
    const double p = static_cast<double>(a.y) * b.z, q = static_cast<double>(a.z) * b.y;
    return {same_float(c1.x, c2.x) && same_float(c1.y, c2.y) && same_float(c1.z, c2.z),
            !same_float(static_cast<float>(p - q), c2.x)};
}

inline verdict check_dot(const Vector& a, const Vector& b) {
    const x87::ext want = x87::dot(&a, &b);
    const x87::ext p1 = static_cast<x87::ext>(a.x) * b.x, p2 = static_cast<x87::ext>(a.y) * b.y,
                   p3 = static_cast<x87::ext>(a.z) * b.z;
    // The first sum's tie decides: one rounding of the whole differs.
    return {same_extended(geom::dot(&a, &b), x87::to_extended(want)) &&
                same_float(geom::angle(&a, &b), x87::angle(&a, &b)),
            want != p1 + (p2 + p3)};
}

#endif

}  // namespace decision
