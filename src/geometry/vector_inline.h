#pragma once

#include "geometry/ieee_rules.h"

// The vector operations, inline, so that the inclusion test, its filter and
// the ear clipping use them without a call per operation; being one code,
// they round the same wherever they are used.
//
// Rounding rules: every product, sum, difference and quotient is formed with
// a 64-bit significand; a value is rounded to float only where it is stored
// into a Vector component or a float local, and to double only for the
// arguments of the square root and the arc cosine. The code reproduces that
// with float and double arithmetic and integers only, the same on every
// processor and compiler:
// - A product of two floats is exact in double (and with 64 bits).
// - A sum, difference or product of two floats and a float reciprocal,
//   rounded first to 64 bits and then to float, give the float that one
//   rounding gives, since 64 >= 2 * 24 + 2: plain float arithmetic is exact
//   to the rule.
// - Sums and differences of products, and the one quotient, can land on the
//   other side of a rounding point after the first rounding: they go through
//   64-bit rounding of extended.h: as exact pairs of doubles where the pair
//   can hold them (nearly always), else with integers. So does the square
//   root, whose operand is a double: extended_sqrt_to_float.
// - The arc cosine is the product's own (acos_float), since C libraries
//   differ in its last bits.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/acos_float.h"
#include "geometry/extended.h"
#include "geometry/rounding_fence.h"
#include "geometry/vector.h"

static_assert(std::numeric_limits<float>::digits == 24 && std::numeric_limits<float>::is_iec559,
              "float must be IEEE 754 binary32");
static_assert(std::numeric_limits<double>::digits == 53 && std::numeric_limits<double>::is_iec559,
              "double must be IEEE 754 binary64");

namespace geom {

// The single-precision number nearest pi, slightly above pi.
inline constexpr float pi_float = std::bit_cast<float>(std::uint32_t{0x40490FDBu});
// The double-precision pi that the inclusion test compares the length with.
inline constexpr double pi_double = 3.141592653589793;
// The single-precision one third that scales the centroid (a product, not a division by 3).
inline constexpr float one_third = std::bit_cast<float>(std::uint32_t{0x3EAAAAABu});

inline void init(Vector* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

inline void copy(Vector* v1, const Vector* v2) {
    v1->x = v2->x;
    v1->y = v2->y;
    v1->z = v2->z;
}

// The error of the double sum a + b (TwoSum): 0 exactly when a + b is exact.
// Not finite when the sum is not.
inline double sum_error(double a, double b, double s) {
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

// (p1 + p2) + p3 with a 64-bit significand, each sum rounded, for products of
// floats p1, p2, p3 (exact doubles), as an exact pair h + l (h the double
// nearest the result). False where the pair cannot hold the sum exactly or
// the sum is not finite: then the integer arithmetic decides.
inline bool sum_of_products_pair(double p1, double p2, double p3, double* h, double* l) {
    const double a = p1 + p2;
    double a_low = sum_error(p1, p2, a);
    if (a_low != 0.0) {
        if (is_nan(a_low)) return false;
        a_low = pair_round_low(a, a_low);  // a + a_low: the first 64-bit sum
    }
    const double b = a + p3;
    const double b_low = sum_error(a, p3, b);
    const double c = b_low + a_low;
    if (is_nan(c) || sum_error(b_low, a_low, c) != 0.0) return false;
    if (c == 0.0) {  // keeps the sign of a zero sum as it is
        *h = b;
        *l = 0.0;
        return true;
    }
    *h = b + c;
    const double low = sum_error(b, c, *h);
    *l = low != 0.0 ? pair_round_low(*h, low) : 0.0;
    return true;
}

// The same sum with integers: where the pair road gave up.
inline extended sum_of_products_integer(double p1, double p2, double p3) {
    return extended_add(extended_add(extended_from_double(p1), extended_from_double(p2)),
                        extended_from_double(p3));
}

inline extended sum_of_products(double p1, double p2, double p3) {
    double h, l;
    if (sum_of_products_pair(p1, p2, p3, &h, &l)) return pair_to_extended(h, l);
    return sum_of_products_integer(p1, p2, p3);
}

// p - q with a 64-bit significand, rounded to float, for products of floats.
inline float difference_of_products(double p, double q) {
    const double s = p - q;
    const double low = sum_error(p, -q, s);
    if (is_nan(low)) return static_cast<float>(s);  // infinite or NaN, as with 64 bits
    return pair_to_float(s, low);
}

// Each component is stored before the next one is read: v1 may be v2 or v3.
inline void add(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = v2->x + v3->x;
    v1->y = v2->y + v3->y;
    v1->z = v2->z + v3->z;
}

inline void sub(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = v2->x - v3->x;
    v1->y = v2->y - v3->y;
    v1->z = v2->z - v3->z;
}

// Each product is rounded to float on its own: the angle sum adds the scaled
// direction next, and a fused multiply-add there would round once, not twice.
inline void scale(Vector* v, float k) {
    v->x = product(k, v->x);
    v->y = product(k, v->y);
    v->z = product(k, v->z);
}

// s = (x x + y y) + z z with 64 bits, rounded to double: the argument of
// the length's square root.
inline double mag_square(const Vector* v) {
    const double x = v->x, y = v->y, z = v->z;
    double h, l;
    return sum_of_products_pair(x * x, y * y, z * z, &h, &l)
               ? h + l  // the nearest double to the 64-bit sum (squares: no -0)
               : extended_to_double(sum_of_products_integer(x * x, y * y, z * z));
}

// The root of mag_square with 64 bits, rounded to float.
inline float mag(const Vector* v) { return extended_sqrt_to_float(mag_square(v)); }

// Unrounded: the 64-bit result.
inline extended dot(const Vector* v1, const Vector* v2) {
    return sum_of_products(static_cast<double>(v1->x) * v2->x, static_cast<double>(v1->y) * v2->y,
                           static_cast<double>(v1->z) * v2->z);
}

// dot(v1, v2) / prod with 64 bits, rounded to float. The double quotient of
// the dot product's nearest double is within 2^-52 of the true quotient, and
// the 64-bit one within 2^-64: both round to the same float unless a float
// midpoint lies within two double places of the double quotient. Only then
// (and for subnormal or non-finite quotients) does the integer division run.
inline float quotient_to_float(const Vector* v1, const Vector* v2, double prod) {
    const double p1 = static_cast<double>(v1->x) * v2->x, p2 = static_cast<double>(v1->y) * v2->y,
                 p3 = static_cast<double>(v1->z) * v2->z;
    double h, l;
    if (!sum_of_products_pair(p1, p2, p3, &h, &l))
        return extended_to_float(
            extended_divide(sum_of_products_integer(p1, p2, p3), extended_from_double(prod)));
    const double q = (l == 0.0 ? h : h + l) / prod;
    const double size = q < 0 ? -q : q;
    if (size >= 0x1p-126 && size < 0x1p127 && far_from_float_midpoint(q)) return static_cast<float>(q);
    return extended_to_float(extended_divide(pair_to_extended(h, l), extended_from_double(prod)));
}

// v1 must be distinct from v2 and v3.
inline void cross(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = difference_of_products(static_cast<double>(v2->y) * v3->z, static_cast<double>(v2->z) * v3->y);
    v1->y = difference_of_products(static_cast<double>(v2->z) * v3->x, static_cast<double>(v2->x) * v3->z);
    v1->z = difference_of_products(static_cast<double>(v2->x) * v3->y, static_cast<double>(v2->y) * v3->x);
}

// acos_float of c in (-1, 1), from near_one (acos_near_one_table()) where c
// is near enough 1 and the table is given.
inline float acos_looked_up(float c, const float* near_one) {
    if (near_one && c >= 1.0f - acos_near_one_count * 0x1p-24f)
        // 1 - c is exact (the two are within a factor of 2) and a multiple
        // of 2^-24 no larger than 2^-8.
        return near_one[static_cast<int>((1.0f - c) * 0x1p24f)];
    return acos_float(c);
}

// The angle between v1 and v2 given their lengths mag(v1) and mag(v2): an
// angle sum over a ring of edges finds each offset's length once and uses it
// for both edges that meet there. With near_one (acos_near_one_table()), the
// arc cosines of the cosines nearest 1 are looked up there: the same values.
inline float angle_given(const Vector* v1, const Vector* v2, float mag1, float mag2,
                         const float* near_one = nullptr) {
    // Exact: no product of two floats underflows or overflows a double.
    const double prod = static_cast<double>(mag1) * mag2;
    float angle;
    if (prod == 0) {
        angle = 0.0f;
    } else {
        const float cos_theta = quotient_to_float(v1, v2, prod);
        if (cos_theta <= -1.0f) {
            angle = pi_float;
        } else if (cos_theta >= 1.0f) {
            angle = 0.0f;
        } else if (is_nan(cos_theta)) {
            angle = cos_theta;  // NaN stays NaN
        } else {
            angle = acos_looked_up(cos_theta, near_one);
        }
    }
    return angle;
}

inline float angle(const Vector* v1, const Vector* v2) { return angle_given(v1, v2, mag(v1), mag(v2)); }

// The angle sum's term of the edge whose ends are at offsets v1 and v2 from
// the point, with the offsets' lengths given: their cross product, scaled to
// unit length where it is not zero, then by the angle between them.
inline void angle_term(Vector* term, const Vector* v1, const Vector* v2, float mag1, float mag2,
                       const float* near_one = nullptr) {
    cross(term, v1, v2);
    const float magcross = mag(term);
    if (magcross > 0.0f) {
        // The reciprocal with 64 bits rounded to float is the float
        // reciprocal: 64 >= 2 * 24 + 2.
        const float recip = 1.0f / magcross;
        scale(term, recip);
    }
    scale(term, angle_given(v1, v2, mag1, mag2, near_one));
}

}  // namespace geom
