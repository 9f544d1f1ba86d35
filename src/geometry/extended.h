#pragma once

#include "geometry/ieee_rules.h"

// Arithmetic rounded to a 64-bit significand, done with integers, so that it
// gives the same bits on every processor and compiler.
//
// The geometry's rounding rules form sums, differences and a quotient with a
// 64-bit significand before rounding them to float or double. Rounding twice
// (to 64 bits, then to 24 or 53) is not the same as rounding once, and the
// difference decides which triangles are cut from degenerate polygons, so the
// first rounding has to be reproduced exactly. Only a few operations need
// it: every operand here is a double that holds its value exactly (a product
// of two floats, a float, or an earlier extended result rounded to double
// never enters: results stay extended until they are rounded for good).
//
// A finite value is (-1)^negative * significand * 2^(exponent - 63), with the
// significand's top bit set, or zero when the significand is 0. Infinities and
// NaN never meet the integer code: the operations hand them to double
// arithmetic, whose answer (an infinity or a NaN) is the one the 64-bit
// arithmetic gives too.
//
// The exponent range is wide enough for everything the geometry forms from
// floats: products of two floats lie between 2^-298 and 2^256, their sums of
// three below 2^259, and every result converts to double without overflow or
// loss to subnormals.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace geom {

struct extended {
    std::uint64_t significand;  // top bit set, or 0 for zero and infinities
    int exponent;
    bool negative;
};

// The exponent that marks an infinity (significand 0) or a NaN (not 0).
inline constexpr int extended_special = std::numeric_limits<int>::max();

inline bool extended_finite(const extended& a) { return a.exponent != extended_special; }

inline extended extended_from_double(double d) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) return extended{fraction != 0 ? 1u : 0u, extended_special, negative};
    if (biased == 0) {
        if (fraction == 0) return extended{0, 0, negative};
        const int shift = std::countl_zero(fraction);
        return extended{fraction << shift, -1022 - (shift - 11), negative};
    }
    return extended{(fraction | (std::uint64_t{1} << 52)) << 11, biased - 1023, negative};
}

inline double extended_special_to_double(const extended& a) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double v = a.significand != 0 ? nan : inf;
    return a.negative ? -v : v;
}

// m >> shift (shift >= 1) rounded to nearest, ties to even.
inline std::uint64_t extended_shift_round(std::uint64_t m, int shift) {
    if (shift > 64) return 0;  // below half of the last place
    if (shift == 64) return m > (std::uint64_t{1} << 63) ? 1 : 0;
    const std::uint64_t kept = m >> shift;
    const std::uint64_t rest = m & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// Rounded to the nearest double, ties to even, subnormals and overflow
// included.
inline double extended_to_double(const extended& a) {
    if (!extended_finite(a)) return extended_special_to_double(a);
    const std::uint64_t sign = static_cast<std::uint64_t>(a.negative) << 63;
    if (a.significand == 0) return std::bit_cast<double>(sign);
    if (a.exponent > 1023) return std::bit_cast<double>(sign | 0x7ff0000000000000u);
    // The encoding's exponent field sits right above the fraction, so a
    // rounding that carries out of the fraction moves on to the next power of
    // two (or from subnormal to normal, or to infinity) by plain addition.
    std::uint64_t bits;
    if (a.exponent >= -1022) {
        const std::uint64_t m = extended_shift_round(a.significand, 11);
        bits = (static_cast<std::uint64_t>(a.exponent + 1022) << 52) + m;
    } else {
        bits = extended_shift_round(a.significand, 11 + (-1022 - a.exponent));
    }
    return std::bit_cast<double>(sign | bits);
}

// Rounded to the nearest float, ties to even, subnormals and overflow
// included. The significand is first rounded to odd at 53 bits: with at least
// two bits more than float's 24, rounding that double to float gives the
// float nearest the 64-bit value, as one rounding would.
inline float extended_to_float(const extended& a) {
    if (!extended_finite(a)) return static_cast<float>(extended_special_to_double(a));
    const float zero = a.negative ? -0.0f : 0.0f;
    if (a.significand == 0 || a.exponent < -200) return zero;  // far below the least float
    if (a.exponent > 200)
        return a.negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    const std::uint64_t m = (a.significand >> 11) | ((a.significand & 0x7ff) != 0 ? 1u : 0u);
    const std::uint64_t bits = (static_cast<std::uint64_t>(a.negative) << 63) |
                               (static_cast<std::uint64_t>(a.exponent + 1023) << 52) |
                               (m & ((std::uint64_t{1} << 52) - 1));
    return static_cast<float>(std::bit_cast<double>(bits));
}

// 128-bit helpers on (high, low) pairs of 64-bit words.
inline void extended_shift_right(std::uint64_t m, int d, std::uint64_t* high, std::uint64_t* low) {
    // m * 2^64 shifted right by d >= 0, into high:low; bits shifted out of
    // the low word are kept as a sticky 1 in its lowest bit (rounding to odd
    // at 128 bits, far below the 64 bits the result keeps).
    if (d == 0) {
        *high = m;
        *low = 0;
    } else if (d < 64) {
        *high = m >> d;
        *low = m << (64 - d);
    } else if (d == 64) {
        *high = 0;
        *low = m;
    } else if (d < 128) {
        *high = 0;
        *low = (m >> (d - 64)) | ((m << (128 - d)) != 0 ? 1u : 0u);
    } else {
        *high = 0;
        *low = m != 0 ? 1u : 0u;
    }
}

// Rounds high:low (high's top bit set) to 64 bits, nearest, ties to even.
// The exponent moves up by one when the rounding carries into a new power of
// two.
inline extended extended_round(std::uint64_t high, std::uint64_t low, int exponent, bool negative) {
    const std::uint64_t half = std::uint64_t{1} << 63;
    if (low > half || (low == half && (high & 1) != 0)) {
        ++high;
        if (high == 0) {
            high = half;
            ++exponent;
        }
    }
    return extended{high, exponent, negative};
}

// a + b rounded to a 64-bit significand.
inline extended extended_add(extended a, extended b) {
    if (!extended_finite(a) || !extended_finite(b))
        return extended_from_double(extended_to_double(a) + extended_to_double(b));
    if (b.significand == 0) {
        if (a.significand == 0) a.negative = a.negative && b.negative;  // -0 only from -0 + -0
        return a;
    }
    if (a.significand == 0) return b;
    // a takes the larger magnitude.
    if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
        const extended t = a;
        a = b;
        b = t;
    }
    std::uint64_t bh, bl;
    extended_shift_right(b.significand, a.exponent - b.exponent, &bh, &bl);
    std::uint64_t high = a.significand, low = 0;
    int exponent = a.exponent;
    if (a.negative == b.negative) {
        low = bl;
        const std::uint64_t sum = high + bh;
        const bool carry = sum < high;
        high = sum;
        if (carry) {
            // One bit more: shift right, the bit that leaves stays sticky.
            low = (low >> 1) | (low & 1) | (high << 63);
            high = (high >> 1) | (std::uint64_t{1} << 63);
            ++exponent;
        }
    } else {
        // |a| >= |b|, so the difference is not negative. The sticky bit
        // subtracts like any other: a's low word is zero, so the difference
        // stays rounded to odd at 128 bits.
        const bool borrow = low < bl;
        low = low - bl;
        high = high - bh - (borrow ? 1u : 0u);
        if (high == 0 && low == 0) return extended{0, 0, false};  // x - x is +0
        int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
        if (shift >= 64) {
            high = low << (shift - 64);
            low = 0;
        } else if (shift > 0) {
            high = (high << shift) | (low >> (64 - shift));
            low <<= shift;
        }
        exponent -= shift;
    }
    return extended_round(high, low, exponent, a.negative);
}

// (high:low) / d for high < d and d's top bit set: the quotient fits 64 bits.
// Long division in 32-bit digits, so that no 128-bit type is needed.
inline std::uint64_t extended_divide_words(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                           std::uint64_t* remainder) {
    const std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t d1 = d >> 32, d0 = d & 0xffffffffu;
    const std::uint64_t u1 = low >> 32, u0 = low & 0xffffffffu;

    std::uint64_t q1 = high / d1;
    std::uint64_t rhat = high - q1 * d1;
    while (q1 >= base || q1 * d0 > ((rhat << 32) | u1)) {
        --q1;
        rhat += d1;
        if (rhat >= base) break;
    }
    const std::uint64_t u21 = (high << 32) + u1 - q1 * d;  // modulo 2^64: the true value fits

    std::uint64_t q0 = u21 / d1;
    rhat = u21 - q0 * d1;
    while (q0 >= base || q0 * d0 > ((rhat << 32) | u0)) {
        --q0;
        rhat += d1;
        if (rhat >= base) break;
    }
    *remainder = (u21 << 32) + u0 - q0 * d;
    return (q1 << 32) + q0;
}

// a / b rounded to a 64-bit significand.
inline extended extended_divide(const extended& a, const extended& b) {
    if (!extended_finite(a) || !extended_finite(b) || a.significand == 0 || b.significand == 0)
        return extended_from_double(extended_to_double(a) / extended_to_double(b));
    const bool negative = a.negative != b.negative;
    // The quotient of the significands lies in (1/2, 2). Dividing
    // a * 2^64 (or a * 2^63 when a >= b) gives a 64-bit quotient with its top
    // bit set, and the remainder tells how to round it.
    std::uint64_t high = a.significand, low = 0;
    int exponent = a.exponent - b.exponent - 1;
    if (a.significand >= b.significand) {
        low = high << 63;
        high >>= 1;
        exponent += 1;
    }
    std::uint64_t r;
    std::uint64_t q = extended_divide_words(high, low, b.significand, &r);
    // Round half to even: compare 2r with b (2r may need 65 bits).
    const bool above_half = r > b.significand - r;
    const bool at_half = r == b.significand - r;
    if (above_half || (at_half && (q & 1) != 0)) {
        ++q;
        if (q == 0) {
            q = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return extended{q, exponent, negative};
}

// ------------------------------------------------------------ exact pairs
//
// The fast road for the common case: a value held exactly as a pair of
// doubles h + l, with h the double nearest to it (what TwoSum gives). Its
// 64-bit rounding keeps h and rounds l to the 64-bit grid of the value's
// binade: h is an even multiple of that grid, so ties go to even as they
// should. Valid for h normal and at most 2^1000 or so, which covers every
// value the geometry forms.

// l rounded to the 64-bit grid of h + l (h = the double nearest h + l, not 0).
inline double pair_round_low(double h, double l) {
    const std::uint64_t hb = std::bit_cast<std::uint64_t>(h);
    const std::uint64_t lb = std::bit_cast<std::uint64_t>(l);
    // Below a power of two the value lies in the binade underneath, whose
    // grid is twice as fine.
    const bool below = (hb & ((std::uint64_t{1} << 52) - 1)) == 0 && (hb >> 63) != (lb >> 63);
    const int biased = static_cast<int>((hb >> 52) & 0x7ff);
    // c = 1.5 * 2^52 grid steps: (l + c) - c rounds l to the grid, ties to
    // even, since |l| is far smaller than c.
    const int c_biased = biased - 11 - (below ? 1 : 0);
    const double c = 1.5 * std::bit_cast<double>(static_cast<std::uint64_t>(c_biased) << 52);
    return (l + c) - c;
}

// The float nearest h + l after rounding it to 64 bits.
inline float pair_to_float(double h, double l) {
    if (l == 0.0) return static_cast<float>(h);
    const double r = pair_round_low(h, l);
    // h + r, rounded to odd at 53 bits (see extended_to_float).
    const double s = h + r;
    const double e = r - (s - h);  // exact: |h| >= |r|
    std::uint64_t sb = std::bit_cast<std::uint64_t>(s);
    if (e != 0.0 && (sb & 1) == 0) {
        const bool away = (sb >> 63) == (std::bit_cast<std::uint64_t>(e) >> 63);
        sb = away ? sb + 1 : sb - 1;
    }
    return static_cast<float>(std::bit_cast<double>(sb));
}

// h + l, a value of at most 64 significant bits, as an extended.
inline extended pair_to_extended(double h, double l) {
    if (l == 0.0) return extended_from_double(h);  // h + 0 would lose the sign of a zero h
    const double s = h + l;
    const double e = l - (s - h);  // exact: |h| >= |l|
    extended x = extended_from_double(s);
    if (e == 0.0 || !extended_finite(x)) return x;
    const bool below = x.significand == (std::uint64_t{1} << 63) && (e < 0) != x.negative;
    if (below) {
        x.exponent -= 1;
        x.significand = 0;  // 2^64 less the low part in 2^(exponent - 63) steps
    }
    const double step = std::bit_cast<double>(static_cast<std::uint64_t>(x.exponent - 63 + 1023) << 52);
    const std::int64_t low = static_cast<std::int64_t>(e / step);  // exact: e is on the grid
    const std::int64_t towards = x.negative ? -low : low;
    x.significand += static_cast<std::uint64_t>(towards);  // modulo 2^64 when below
    return x;
}

// The square root of a double d >= 0 rounded to a 64-bit significand, then to
// float. The double root r is within half a double's last place of the true
// root y, so the rounding to float can only go wrong near the midpoint m
// between the two floats around r: with 64 bits, y rounds to m itself (a tie
// for the float, ties to even) when it lies within half a 64-bit last place
// h of m, and otherwise to the float on its side of m. The side is the sign
// of d - m^2, which is exact (m has 25 bits, and m^2 lies within a factor 2
// of d wherever the two are close), and |y - m| < h exactly when
// |d - m^2| < 2 m h: a root of a 53-bit d is never a 66-bit number, and
// 2 m h is no multiple of d's last place, so neither comparison can tie.
// Whether a double x >= 2^-126 (where floats have 24 significant bits) is
// more than two of its last places away from every float midpoint: then any
// value within a last place of x rounds to the same float as x.
inline bool far_from_float_midpoint(double x) {
    const std::uint64_t low = std::bit_cast<std::uint64_t>(x) & ((std::uint64_t{1} << 29) - 1);
    const std::uint64_t mid = std::uint64_t{1} << 28;
    return (low > mid ? low - mid : mid - low) > 2;
}

inline float extended_sqrt_to_float(double d) {
    const double r = std::sqrt(d);  // correctly rounded on every IEEE platform
    if (is_nan(r) || !(r > 0.0) || r >= 0x1p128) return static_cast<float>(r);  // NaN, 0, -0, inf
    double m;
    if (r >= 0x1p-126) {
        // Nearly always; a float r is far from every midpoint too.
        if (far_from_float_midpoint(r)) return static_cast<float>(r);
        // Floats here have 24 significant bits: the float below r is r with
        // its 29 lowest bits cleared, and the midpoint sets the next bit.
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(r);
        const std::uint64_t low = (std::uint64_t{1} << 29) - 1;
        m = std::bit_cast<double>((bits & ~low) | (std::uint64_t{1} << 28));
    } else {
        // Subnormal floats: multiples of 2^-149.
        const double t = r * 0x1p149;
        const double k = static_cast<double>(static_cast<std::int64_t>(t));
        if (k == t) return static_cast<float>(r);
        m = (k + 0.5) * 0x1p-149;
    }
    const std::uint64_t m_bits = std::bit_cast<std::uint64_t>(m);
    const int exponent = static_cast<int>((m_bits >> 52) & 0x7ff) - 1023;
    // 2 m h = m * 2^(exponent - 63), a power-of-two scaling, exact.
    const double two_m_h = m * std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 63 + 1023) << 52);
    const double t = d - m * m;
    if (t < two_m_h && -t < two_m_h) return static_cast<float>(m);  // the tie, to even
    // One double step off m, towards y: strictly between the two floats.
    return static_cast<float>(std::bit_cast<double>(t > 0 ? m_bits + 1 : m_bits - 1));
}

}  // namespace geom
