// The portable arithmetic against the rounding rules: the integer 64-bit
// arithmetic on its own (tables that hold on every platform), and every
// vector operation, the inclusion test and the ear clipping against the
// same rules written in x87 double-extended arithmetic, bit for bit, on
// random and adversarial inputs (where the processor has x87).
//
// ZOBRIX_X87_ROUNDS sets the number of rounds of the comparisons (default
// 200000 operation rounds; polygons get a twentieth of that), ZOBRIX_SEED
// the seed.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "geometry/extended.h"
#include "geometry/triangulate.h"
#include "geometry/vector.h"
#include "geometry/vector_inline.h"
#include "decision_points.h"
#include "geometry_test_support.h"
#include "x87_reference.h"

namespace {

using geom::extended;
using geomtest::bits;

extended ext_of(double d) { return geom::extended_from_double(d); }

// ---------------------------------------------------------------- the integer arithmetic

TEST(ExtendedArithmetic, SumsRoundToSixtyFourBits) {
    struct {
        double a, b, c;           // (a + b) + c
        std::uint64_t significand;  // expected, with exponent
        int exponent;
        const char* what;
    } cases[] = {
        {1.0, 0x1p-64, 0.0, 0x8000000000000000u, 0, "tie below: to the even 1"},
        {1.0 + 0x1p-52, 0x1p-64, 0.0, 0x8000000000000800u, 0, "tie next to an even last bit: stays"},
        {1.0, 0x1p-63, 0x1p-64, 0x8000000000000002u, 0, "tie above an odd last bit: up"},
        {1.0, 0x1p-64, 0x1p-200, 0x8000000000000000u, 0, "the tie is settled before the third term"},
        {1.0, 0x1p-200, 0x1p-64, 0x8000000000000000u, 0, "1 + tiny rounds to 1, then the tie"},
        {0x1p60, -0x1p60, 0x1p-100, 0x8000000000000000u, -100, "total cancellation"},
        {1.0, -0x1p-64, 0.0, 0xffffffffffffffffu, -1, "just below a power of two: the finer grid keeps it"},
        {1.0, -0x1p-65, 0.0, 0x8000000000000000u, 0, "a tie below a power of two: up to it"},
        {1.0, -0x1p-66, 0.0, 0x8000000000000000u, 0, "a quarter of the finer grid: back to 1"},
        {1.0, -0x1p-200, 0.0, 0x8000000000000000u, 0, "far below"},
        {0x1.fffffffffffffp0, 0x1.fffp-53, 0.0, 0x8000000000000000u, 1, "carry into the next power of two"},
        {0x1p250, 0x1p250, 0x1p-298, 0x8000000000000000u, 251, "extremes of the range"},
    };
    for (const auto& c : cases) {
        const extended s = geom::extended_add(geom::extended_add(ext_of(c.a), ext_of(c.b)), ext_of(c.c));
        EXPECT_EQ(s.significand, c.significand) << c.what;
        EXPECT_EQ(s.exponent, c.exponent) << c.what;
        EXPECT_FALSE(s.negative) << c.what;
    }
}

TEST(ExtendedArithmetic, SignsOfZeroAndSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const extended pz = geom::extended_add(ext_of(-0.0), ext_of(0.0));
    EXPECT_TRUE(pz.significand == 0 && !pz.negative);
    const extended nz = geom::extended_add(ext_of(-0.0), ext_of(-0.0));
    EXPECT_TRUE(nz.significand == 0 && nz.negative);
    const extended cancel = geom::extended_add(ext_of(-3.0), ext_of(3.0));
    EXPECT_TRUE(cancel.significand == 0 && !cancel.negative);
    EXPECT_EQ(geom::extended_to_double(geom::extended_add(ext_of(inf), ext_of(1.0))), inf);
    EXPECT_TRUE(std::isnan(geom::extended_to_double(geom::extended_add(ext_of(inf), ext_of(-inf)))));
    EXPECT_TRUE(std::isnan(geom::extended_to_float(geom::extended_divide(ext_of(0.0), ext_of(0.0)))));
    EXPECT_EQ(geom::extended_to_float(geom::extended_divide(ext_of(1.0), ext_of(inf))), 0.0f);
}

TEST(ExtendedArithmetic, RoundingToFloatAndDoubleAfterSixtyFourBits) {
    struct {
        double a, b;  // a + b, rounded to 64 bits, then to float and to double
        float as_float;
        double as_double;
        const char* what;
    } cases[] = {
        // 1 + 2^-24 + 2^-70: 64 bits drop 2^-70 and leave a float tie.
        {1.0 + 0x1p-24, 0x1p-70, 1.0f, 1.0 + 0x1p-24, "float tie after the first rounding"},
        {1.0 + 0x1p-24, 0x1p-60, 1.0f + 0x1p-23f, 1.0 + 0x1p-24, "kept above the tie"},
        {1.0 + 0x1p-52, -0x1p-53, 1.0f, 1.0, "exact with 64 bits, a double tie: to even"},
        {0x1p-149, 0x1p-151, 0x1p-149f, 0x1p-149 + 0x1p-151, "subnormal float"},
        {0x1p-150, 0x1p-200, 0x1p-149f, 0x1p-150 + 0x1p-200, "half the least float and a little: up"},
        {0x1p-150, 0x1p-220, 0.0f, 0x1p-150, "the little is lost to 64 bits: a tie, to even 0"},
        {0x1p-150, 0.0, 0.0f, 0x1p-150, "exactly half the least float: to even 0"},
        {0x1.fffffep127, 0x1p103, std::numeric_limits<float>::infinity(), 0x1.fffffep127 + 0x1p103,
         "the float overflow tie"},
    };
    for (const auto& c : cases) {
        const extended s = geom::extended_add(ext_of(c.a), ext_of(c.b));
        EXPECT_EQ(bits(geom::extended_to_float(s)), bits(c.as_float)) << c.what;
        EXPECT_EQ(geom::extended_to_double(s), c.as_double) << c.what;
    }
}

TEST(ExtendedArithmetic, QuotientsRoundToSixtyFourBits) {
    // 1/3 is 1.0101... times 2^-2: 64 bits of 1010..., and the rest is 2/3
    // of a last place, so it rounds up. x / x is 1 exactly.
    const extended third = geom::extended_divide(ext_of(1.0), ext_of(3.0));
    EXPECT_EQ(third.significand, 0xaaaaaaaaaaaaaaabu);
    EXPECT_EQ(third.exponent, -2);
    const extended two_thirds = geom::extended_divide(ext_of(2.0), ext_of(3.0));
    EXPECT_EQ(two_thirds.significand, 0xaaaaaaaaaaaaaaabu);
    EXPECT_EQ(two_thirds.exponent, -1);
    const extended one = geom::extended_divide(ext_of(0x1.23456789abcdep5), ext_of(0x1.23456789abcdep5));
    EXPECT_EQ(one.significand, 0x8000000000000000u);
    EXPECT_EQ(one.exponent, 0);
    const extended neg = geom::extended_divide(ext_of(-7.0), ext_of(2.0));
    EXPECT_TRUE(neg.negative);
    EXPECT_EQ(geom::extended_to_double(neg), -3.5);
}

TEST(ExtendedArithmetic, SquareRootOfADoubleThroughSixtyFourBits) {
    struct {
        double d;
        float root;
        const char* what;
    } cases[] = {
        // 16777225^2 + 2^-4: the root is just above the float tie 16777225,
        // within half a double's last place of it but not of 64 bits.
        {0x1.000012000051p48 + 0x1p-4, 16777226.0f, "above the tie by less than half a double place"},
        {0x1.000012000051p48, 16777224.0f, "exactly the tie: to even"},
        {0x1.000012000051p48 - 0x1p-4, 16777224.0f, "below the tie"},
        {25.0, 5.0f, "exact"},
        {0x1p-298, 0x1p-149f, "the least float"},
        {0x1p-300, 0.0f, "half the least float: to even 0"},
        {0x1p256, std::numeric_limits<float>::infinity(), "overflow"},
        {0.0, 0.0f, "zero"},
    };
    for (const auto& c : cases) EXPECT_EQ(bits(geom::extended_sqrt_to_float(c.d)), bits(c.root)) << c.what;
}

// The fast paths' guards on inputs where only the guarded road gives the
// rules' answer, pinned so that every platform checks them (the values are
// those of the x87 rules). Angles whose quotient lands next to a float
// midpoint: the double quotient rounded to float gives the angle after or
// before the one pinned. Squared lengths just above a double midpoint: the
// double nearest the exact sum is one place above the one pinned, which the
// sum's rounding through 64 bits makes a tie.
TEST(FastPathGuards, PinnedInputsWhereOnlyTheGuardedRoadIsRight) {
    const struct {
        Vector a, b;
        std::uint32_t angle;
    } angles[] = {
        {{0x1.72e946p+1f, 0x1.196b8p-22f, 0x1.5c0598p-48f}, {0x1.0095fap+1f, 0x1.e322e2p-1f, 0x1.1e90b2p+0f}, 0x3f217ce6},
        {{0x1.bbd116p+1f, -0x1.b6d506p-23f, -0x1.2cbc3ap-49f}, {-0x1.d24e86p-1f, 0x1.05b378p+0f, 0x1.5d10bep+1f}, 0x3fefdb4e},
        {{-0x1.961944p+1f, 0x1.b1baa8p-23f, 0x1.f83126p-50f}, {-0x1.8p+0f, 0x1.2p+0f, 0x1p+1f}, 0x3f7de90c},
        {{0x1.5575bap-1f, 0x1.9274e8p-30f, 0x1.1c1132p-54f}, {0x1.dp+1f, 0x1.5p+1f, 0x1.2p+1f}, 0x3f43009b},
    };
    for (const auto& c : angles) EXPECT_EQ(bits(geom::angle(&c.a, &c.b)), c.angle) << std::hexfloat << c.a.x;
    const struct {
        Vector v;
        double square;
    } squares[] = {
        {{0x1.83619cp+8f, 0x1p-18f, 0x1p-29f}, 0x1.2518216fcb88p+17},
        {{0x1.ecc9fap+9f, 0x1p-17f, 0x1p-26f}, 0x1.da4c7c254412p+19},
    };
    for (const auto& c : squares) EXPECT_EQ(geom::mag_square(&c.v), c.square) << std::hexfloat << c.v.x;
}

// ---------------------------------------------------------------- against x87

#if ZOBRIX_X87_REFERENCE

bool same(const extended& a, const extended& b) {
    if (!geom::extended_finite(a) || !geom::extended_finite(b)) {
        if (geom::extended_finite(a) != geom::extended_finite(b)) return false;
        const bool nan_a = a.significand != 0, nan_b = b.significand != 0;
        return nan_a == nan_b && (nan_a || a.negative == b.negative);
    }
    if (a.significand != b.significand || a.negative != b.negative) return false;
    return a.significand == 0 || a.exponent == b.exponent;
}

// Floats equal bit for bit, or both NaN (which NaN a sum of two NaNs gives
// differs between processors and never shows in the output).
bool same(float a, float b) { return bits(a) == bits(b) || (a != a && b != b); }

long rounds() {
    const char* s = std::getenv("ZOBRIX_X87_ROUNDS");
    const long n = s ? std::strtol(s, nullptr, 10) : 0;
    return n > 0 ? n : 200000;
}

// Floats that make the rounding points matter: few significant bits (ties at
// 64 and at 24 bits come from them), every exponent, subnormals, extremes and
// non-finite values, small whole numbers, and plain random ones.
float pick(geomtest::Rng& rng) {
    const std::uint64_t r = rng.next();
    const float sign = (r & 1) ? -1.0f : 1.0f;
    switch ((r >> 1) % 10) {
        case 0:
            return std::bit_cast<float>(static_cast<std::uint32_t>(r >> 32));
        case 1:
        case 2:
        case 3: {
            // 1 plus one to three random bits, times 2^e for e in [-40, 40].
            float f = 1.0f;
            const int extra = static_cast<int>((r >> 5) % 4);
            for (int k = 0; k < extra; k++) f += std::ldexp(1.0f, -1 - static_cast<int>(rng.next() % 23));
            return sign * std::ldexp(f, static_cast<int>(rng.next() % 81) - 40);
        }
        case 4: {
            const std::uint32_t biased = static_cast<std::uint32_t>(rng.next() % 255);
            const std::uint32_t fraction = static_cast<std::uint32_t>(rng.next()) & 0x7fffff;
            return sign * std::bit_cast<float>((biased << 23) | fraction);
        }
        case 5: {
            const float special[] = {0.0f, std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(), FLT_MAX, FLT_MIN,
                                     std::numeric_limits<float>::denorm_min(), 1.0f, 0x1p-75f, 0x1p63f};
            return sign * special[(r >> 8) % (sizeof special / sizeof special[0])];
        }
        case 6:
        case 7:
            return static_cast<float>(static_cast<int>((r >> 8) % 41) - 20);
        default:
            return static_cast<float>(rng.uniform(-100.0, 100.0));
    }
}

Vector pick_vector(geomtest::Rng& rng) { return Vector{pick(rng), pick(rng), pick(rng)}; }

// A float a few last places away from f.
float nudge(geomtest::Rng& rng, float f) {
    const int steps = static_cast<int>(rng.next() % 9) - 4;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) + static_cast<std::uint32_t>(steps));
}

// w such that u * w nearly equals p (a product that nearly cancels).
float cancelling(geomtest::Rng& rng, double p, float u) {
    return nudge(rng, static_cast<float>(p / u));
}

// A second vector that makes the products of the pair nearly cancel: cross
// products near zero, dot products near zero, or nearly parallel vectors
// (cos_theta near 1 or -1).
Vector partner(geomtest::Rng& rng, const Vector& a) {
    Vector b = pick_vector(rng);
    switch (rng.next() % 4) {
        case 0:  // cross x near zero: a.y b.z = a.z b.y
            b.y = cancelling(rng, static_cast<double>(a.y) * b.z, a.z);
            break;
        case 1:  // dot near zero: a.x b.x + a.y b.y = 0 (z small)
            b.y = cancelling(rng, -static_cast<double>(a.x) * b.x, a.y);
            break;
        case 2: {  // nearly parallel or opposite
            const float k = rng.coin() ? pick(rng) : (rng.coin() ? 1.0f : -1.0f);
            b = Vector{nudge(rng, k * a.x), nudge(rng, k * a.y), nudge(rng, k * a.z)};
            break;
        }
        default:
            break;
    }
    return b;
}

struct Mismatches {
    long cross = 0, mag = 0, dot = 0, quotient = 0, angle = 0;
};

TEST(PortableAgainstX87, EveryOperationOnAdversarialInputs) {
    geomtest::Rng rng(geomtest::test_seed(0x5eed0001));
    const long n = rounds();
    Mismatches bad;
    long checked = 0;
    for (long i = 0; i < n; i++) {
        const Vector a = pick_vector(rng);
        const Vector b = rng.coin() ? partner(rng, a) : pick_vector(rng);

        Vector c1, c2;
        geom::cross(&c1, &a, &b);
        x87::cross(&c2, &a, &b);
        if (!same(c1.x, c2.x) || !same(c1.y, c2.y) || !same(c1.z, c2.z)) {
            if (++bad.cross <= 5)
                ADD_FAILURE() << std::hexfloat << "cross (" << a.x << ", " << a.y << ", " << a.z << ") x (" << b.x
                              << ", " << b.y << ", " << b.z << ")";
        }
        if (!same(geom::mag(&a), x87::mag(&a)) && ++bad.mag <= 5)
            ADD_FAILURE() << std::hexfloat << "mag (" << a.x << ", " << a.y << ", " << a.z << ")";
        const extended d1 = geom::dot(&a, &b);
        const x87::ext d2 = x87::dot(&a, &b);
        if (!same(d1, x87::to_extended(d2)) && ++bad.dot <= 5)
            ADD_FAILURE() << std::hexfloat << "dot (" << a.x << ", " << a.y << ", " << a.z << ") . (" << b.x
                          << ", " << b.y << ", " << b.z << ")";
        // The quotient of the angle on its own, also where the clamp or the
        // arc cosine would hide a difference: as the product forms it, and
        // by the integer division alone.
        const double prod = static_cast<double>(geom::mag(&a)) * geom::mag(&b);
        if (prod != 0) {
            const float q1 = geom::quotient_to_float(&a, &b, prod);
            const float q2 = static_cast<float>(d2 / static_cast<x87::ext>(prod));
            const float q3 = geom::extended_to_float(geom::extended_divide(d1, ext_of(prod)));
            if ((!same(q1, q2) || !same(q3, q2)) && ++bad.quotient <= 5)
                ADD_FAILURE() << std::hexfloat << "quotient of (" << a.x << ", " << a.y << ", " << a.z << ") . ("
                              << b.x << ", " << b.y << ", " << b.z << ")";
        }
        if (!same(geom::angle(&a, &b), x87::angle(&a, &b)) && ++bad.angle <= 5)
            ADD_FAILURE() << std::hexfloat << "angle (" << a.x << ", " << a.y << ", " << a.z << ") (" << b.x
                          << ", " << b.y << ", " << b.z << ")";
        checked += 6;
    }
    EXPECT_EQ(bad.cross + bad.mag + bad.dot + bad.quotient + bad.angle, 0)
        << "cross " << bad.cross << ", mag " << bad.mag << ", dot " << bad.dot << ", quotient " << bad.quotient
        << ", angle " << bad.angle;
    std::printf("operation inputs compared with x87: %ld\n", checked);
}

// A float midpoint: halfway between a random float and the next one up.
double float_midpoint(geomtest::Rng& rng) {
    float f = pick(rng);
    if (!std::isfinite(f) || f == 0.0f) f = 1.0f;
    f = std::fabs(f);
    const float up = std::nextafter(f, std::numeric_limits<float>::infinity());
    if (!std::isfinite(up)) return static_cast<double>(f) + 0x1p103;  // the overflow tie
    return (static_cast<double>(f) + up) / 2;
}

// The root and the quotient on their own, where the rounding to 64 bits
// decides: a root is a float tie only for d = m^2 exactly, and a double's
// root misleads for d a few last places from m^2; a quotient lands within a
// 64-bit last place of a float midpoint when the dividend is m times the
// divisor, rounded to 64 bits, give or take a few last places.
TEST(PortableAgainstX87, SquareRootAndQuotientNearTheirTies) {
    geomtest::Rng rng(geomtest::test_seed(0x5eed0003));
    const long n = rounds();
    long bad_root = 0, bad_quotient = 0, checked = 0;
    for (long i = 0; i < n; i++) {
        const double m = float_midpoint(rng);
        double d = m * m;
        if (rng.coin()) {
            const int steps = static_cast<int>(rng.next() % 7) - 3;
            d = std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) + static_cast<std::uint64_t>(steps));
        } else if (rng.next() % 4 == 0) {
            d = std::fabs(static_cast<double>(pick(rng)) * pick(rng));
        }
        const float r1 = geom::extended_sqrt_to_float(d);
        const float r2 = static_cast<float>(std::sqrt(static_cast<x87::ext>(d)));
        if (!same(r1, r2) && ++bad_root <= 5) ADD_FAILURE() << std::hexfloat << "root of " << d;

        const float u = pick(rng), w = pick(rng);
        const double prod = static_cast<double>(u) * w;
        if (prod == 0 || !std::isfinite(prod)) continue;
        const double c = rng.coin() ? m * (rng.coin() ? 1 : -1) * std::ldexp(1.0, -static_cast<int>(rng.next() % 8))
                                    : rng.uniform(-2.0, 2.0);
        x87::ext dividend = static_cast<x87::ext>(c) * prod;
        const int steps = static_cast<int>(rng.next() % 7) - 3;
        for (int k = 0; k < steps; k++) dividend = std::nextafter(dividend, static_cast<x87::ext>(INFINITY));
        for (int k = 0; k > steps; k--) dividend = std::nextafter(dividend, static_cast<x87::ext>(-INFINITY));
        const extended q1 = geom::extended_divide(x87::to_extended(dividend), ext_of(prod));
        const x87::ext q2 = dividend / static_cast<x87::ext>(prod);
        if ((!same(q1, x87::to_extended(q2)) || !same(geom::extended_to_float(q1), static_cast<float>(q2))) &&
            ++bad_quotient <= 5)
            ADD_FAILURE() << std::hexfloat << "quotient " << static_cast<double>(dividend) << " / " << prod;
        checked += 2;
    }
    EXPECT_EQ(bad_root, 0);
    EXPECT_EQ(bad_quotient, 0);
    std::printf("roots and quotients compared with x87: %ld\n", checked);
}

// ---------------------------------------------------------------- the fast paths' guards

// The fast paths as the product ships them, each at its decision points
// (decision_points.h): a quotient, a root, a squared length, a cross product
// component and a dot product's sums built next to the midpoints where only
// the exact code gives the rules' answer. Each row must match x87 on every
// input, and must reach its guard: a good share of its inputs are ones where
// plain double arithmetic (the fast path without its guard) gives another
// answer.
enum class fast_path { quotient, root, length_square, cross, dot };

struct decision_tally {
    long built = 0;       // inputs the builder could make
    long mismatches = 0;  // answers other than x87's
    long decisive = 0;    // inputs where plain double arithmetic errs
};

// A float for the builders: any normal float, few-bit floats at every
// exponent, subnormals and the extremes (pick's mix), now and then the
// largest float.
float decision_float(geomtest::Rng& rng) {
    switch (rng.next() % 4) {
        case 0: {
            const std::uint32_t biased = 1 + static_cast<std::uint32_t>(rng.next() % 254);
            return std::bit_cast<float>((biased << 23) | (static_cast<std::uint32_t>(rng.next()) & 0x7fffff));
        }
        case 1:
            return rng.next() % 16 == 0 ? FLT_MAX : std::bit_cast<float>(static_cast<std::uint32_t>(rng.next() % 0x7fffff) + 1);
        default:
            return pick(rng);
    }
}

// One input at the decision points of the path, checked against x87; false
// when the numbers drawn made no input.
bool check_at_decision_point(fast_path path, geomtest::Rng& rng, decision_tally* t) {
    decision::verdict v;
    std::ostringstream what;
    what << std::hexfloat;
    switch (path) {
        case fast_path::quotient: {
            decision::quotient_input q;
            if (!decision::quotient_near_midpoint(decision_float(rng), pick(rng), pick(rng), rng.range(40, 80),
                                                  rng.coin(), rng.coin(), &q))
                return false;
            v = decision::check_quotient(q);
            what << "quotient (" << q.v1.x << ", " << q.v1.y << ", " << q.v1.z << ") . (" << q.v2.x << ", "
                 << q.v2.y << ", " << q.v2.z << ") / " << q.prod;
            break;
        }
        case fast_path::root: {
            double d;
            if (!decision::square_near_midpoint(decision_float(rng), rng.range(-3, 3), &d)) return false;
            v = decision::check_root(d);
            what << "root of " << d;
            break;
        }
        case fast_path::length_square: {
            Vector a;
            if (!decision::square_sum_near_double_midpoint(decision_float(rng), rng.range(55, 75), &a)) return false;
            v = decision::check_length_square(a);
            what << "length of (" << a.x << ", " << a.y << ", " << a.z << ")";
            break;
        }
        case fast_path::cross:
        case fast_path::dot: {
            Vector a, b;
            const bool built =
                path == fast_path::cross
                    ? decision::difference_near_midpoint(decision_float(rng), rng.range(1, 23), rng.coin(), rng.coin(),
                                                         &a, &b)
                    : decision::products_at_a_sixty_four_bit_tie(decision_float(rng), decision_float(rng),
                                                                 rng.range(1, 80), rng.coin(), &a, &b);
            if (!built) return false;
            v = path == fast_path::cross ? decision::check_cross(a, b) : decision::check_dot(a, b);
            what << (path == fast_path::cross ? "cross (" : "dot (") << a.x << ", " << a.y << ", " << a.z << ") ("
                 << b.x << ", " << b.y << ", " << b.z << ")";
            break;
        }
    }
    t->decisive += v.decisive;
    if (!v.matches && ++t->mismatches <= 5) ADD_FAILURE() << what.str();
    return true;
}

TEST(PortableAgainstX87, FastPathsAtTheirDecisionPoints) {
    const struct {
        const char* what;
        fast_path path;
    } rows[] = {
        {"quotient next to a float midpoint", fast_path::quotient},
        {"root next to a float midpoint", fast_path::root},
        {"squared length next to a double midpoint", fast_path::length_square},
        {"cross product component next to a float midpoint", fast_path::cross},
        {"dot product's sums at a 64-bit tie", fast_path::dot},
    };
    geomtest::Rng rng(geomtest::test_seed(0x5eed0004));
    const long n = rounds() / 5 + 1;
    long checked = 0;
    for (const auto& row : rows) {
        decision_tally t;
        for (long i = 0; i < n; i++) t.built += check_at_decision_point(row.path, rng, &t);
        EXPECT_EQ(t.mismatches, 0) << row.what;
        // Enough of the inputs made it, and plain doubles go wrong on a good
        // share of them: the row reaches its guard.
        EXPECT_GT(t.built, n / 10) << row.what;
        EXPECT_GT(t.decisive, t.built / 50) << row.what << ": " << t.decisive << " of " << t.built;
        std::printf("%s: %ld inputs, %ld where the path without its guard errs\n", row.what, t.built, t.decisive);
        checked += t.built;
    }
    std::printf("fast-path inputs at their decision points compared with x87: %ld\n", checked);
}

// Corners where the inclusion test rests on last bits: small grids (lines,
// repeats, centroids on edges), planes nudged by a few last places, and
// arbitrary floats.
Vector polygon_corner(geomtest::Rng& rng, int style) {
    switch (style) {
        case 0:
            return Vector{static_cast<float>(rng.range(-3, 3)), static_cast<float>(rng.range(-3, 3)),
                          static_cast<float>(rng.range(-1, 1))};
        case 1:
            return Vector{nudge(rng, static_cast<float>(rng.range(-4, 4))),
                          nudge(rng, static_cast<float>(rng.range(-4, 4))), nudge(rng, 0.5f)};
        case 2:
            return Vector{static_cast<float>(rng.uniform(-10, 10)), static_cast<float>(rng.uniform(-10, 10)),
                          static_cast<float>(rng.uniform(-10, 10))};
        default:
            return pick_vector(rng);
    }
}

TEST(PortableAgainstX87, InclusionTestAndEarClipping) {
    geomtest::Rng rng(geomtest::test_seed(0x5eed0002));
    const long n = rounds() / 20 + 1;
    long bad_inside = 0, bad_cut = 0, questions = 0;
    for (long i = 0; i < n; i++) {
        const int corners = rng.range(3, 17);
        const int style = rng.range(0, 3);
        std::vector<Vector> poly(corners);
        for (Vector& c : poly) c = polygon_corner(rng, style);

        // Points: every corner, every edge's middle, and a centroid.
        std::vector<Vector> points(poly);
        for (int k = 0; k < corners; k++) {
            Vector m;
            geom::add(&m, &poly[k], &poly[(k + 1) % corners]);
            geom::scale(&m, 0.5f);
            points.push_back(m);
        }
        points.push_back(polygon_corner(rng, style));
        for (const Vector& p : points) {
            const int want = x87::inside(poly.data(), corners, &p);
            questions += 3;
            // The length itself, bit for bit: a sum of the angle-scaled
            // directions fused into one rounding changes it long before it
            // changes an answer.
            const float mine = poly_inside_length(poly.data(), corners, &p);
            const float theirs = x87::inside_length(poly.data(), corners, &p);
            const bool same_length = mine != mine ? theirs != theirs
                                                  : std::bit_cast<std::uint32_t>(mine) ==
                                                        std::bit_cast<std::uint32_t>(theirs);
            if (!same_length || poly_inside_exact(poly.data(), corners, &p) != want ||
                poly_inside(poly.data(), corners, &p) != want) {
                if (++bad_inside <= 5) ADD_FAILURE() << "inclusion, polygon " << i << ": " << mine << ", x87 " << theirs;
            }
        }

        // Cut to the end both ways, comparing every triangle and what is left.
        std::vector<Vector> mine(poly), theirs(poly);
        std::vector<int> number(poly.size());
        for (std::size_t k = 0; k < poly.size(); k++) number[k] = static_cast<int>(k);
        int size1 = corners, size2 = corners;
        for (;;) {
            int t[3] = {0, 0, 0};
            Vector a2{}, b2{}, c2{};
            const int r1 = remove_triangle(mine.data(), number.data(), &size1, t);
            const int r2 = x87::remove_triangle(theirs.data(), &size2, &a2, &b2, &c2);
            questions += 1;
            const bool same_cut = r1 == r2 && size1 == size2 &&
                                  (r1 == 0 || (geomtest::same_bits(poly[t[0]], a2) &&
                                               geomtest::same_bits(poly[t[1]], b2) &&
                                               geomtest::same_bits(poly[t[2]], c2)));
            if (!same_cut) {
                if (++bad_cut <= 5) ADD_FAILURE() << "ear clipping, polygon " << i;
                break;
            }
            if (r1 == 0) break;
        }
    }
    EXPECT_EQ(bad_inside, 0);
    EXPECT_EQ(bad_cut, 0);
    std::printf("inclusion and cutting questions compared with x87: %ld\n", questions);
}

#endif


// ---------------------------------------------------------------- NaN told by its bits

// The geometry tells NaN and infinity from the encoding, so that no flag
// that lets the compiler assume there is none (clang's -fno-honor-nans) can
// fold the test away.
TEST(NanByItsBits, EveryKindOfValue) {
    struct {
        std::uint32_t f;
        std::uint64_t d;
        bool nan, finite;
        const char* what;
    } cases[] = {
        {0x00000000u, 0x0000000000000000u, false, true, "+0"},
        {0x80000000u, 0x8000000000000000u, false, true, "-0"},
        {0x00000001u, 0x0000000000000001u, false, true, "the least subnormal"},
        {0x7f7fffffu, 0x7fefffffffffffffu, false, true, "the largest finite"},
        {0xff7fffffu, 0xffefffffffffffffu, false, true, "the largest finite, negative"},
        {0x7f800000u, 0x7ff0000000000000u, false, false, "+infinity"},
        {0xff800000u, 0xfff0000000000000u, false, false, "-infinity"},
        {0x7fc00000u, 0x7ff8000000000000u, true, false, "a quiet NaN"},
        {0xffc00000u, 0xfff8000000000000u, true, false, "a negative quiet NaN"},
        {0x7f800001u, 0x7ff0000000000001u, true, false, "a signalling NaN, the least payload"},
        {0xffffffffu, 0xffffffffffffffffu, true, false, "every bit set"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geom::is_nan(std::bit_cast<float>(c.f)), c.nan) << c.what;
        EXPECT_EQ(geom::is_finite(std::bit_cast<float>(c.f)), c.finite) << c.what;
        EXPECT_EQ(geom::is_nan(std::bit_cast<double>(c.d)), c.nan) << c.what;
        EXPECT_EQ(geom::is_finite(std::bit_cast<double>(c.d)), c.finite) << c.what;
    }
}

// A cross product with an infinite component: where a difference of
// products is infinite, its rounding error is a NaN, and that NaN must be
// seen, or the infinity becomes a NaN. The lengths and angles of such
// vectors follow the same road through the pair arithmetic.
TEST(NanByItsBits, InfiniteComponentsGiveInfinitiesNotNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        Vector a, b, cross;
    } cases[] = {
        {{1.0f, inf, 1.0f}, {1.0f, 1.0f, 2.0f}, {inf, -1.0f, -inf}},
        {{-inf, 1.0f, 3.0f}, {1.0f, 2.0f, 1.0f}, {-5.0f, inf, -inf}},
        {{4.0f, inf, 6.0f}, {1.0f, 2.0f, 3.0f}, {inf, -6.0f, -inf}},
        {{2.0f, inf, 1.0f}, {1.0f, 1.0f, 3.0f}, {inf, -5.0f, -inf}},
        {{inf, inf, 1.0f}, {1.0f, 1.0f, 1.0f}, {inf, -inf, nan}},
    };
    for (const auto& c : cases) {
        Vector got;
        geom::cross(&got, &c.a, &c.b);
        // Which NaN comes out is the processor's business.
        EXPECT_TRUE(geomtest::same_bits(got, c.cross) || (geom::is_nan(got.z) && geom::is_nan(c.cross.z) &&
                                                          bits(got.x) == bits(c.cross.x) &&
                                                          bits(got.y) == bits(c.cross.y)))
            << got.x << " " << got.y << " " << got.z;
        EXPECT_EQ(geom::mag(&c.a), inf);
    }
}

}  // namespace
