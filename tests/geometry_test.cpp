// Vector arithmetic and the polygon inclusion test: the worked
// examples as tables, checked to the bit where bits are given, and
// witnesses of the rounding rules (values where another rounding gives other
// bits).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "geometry_test_support.h"

using geomtest::bits;
using geomtest::vec;

namespace {

constexpr std::uint32_t kPiFloatBits = 0x40490FDB;      // 3.1415927
constexpr std::uint32_t kBelowPiBits = 0x40490FDA;      // 3.1415925
constexpr std::uint32_t kHalfPiBits = 0x3FC90FDB;       // 1.5707964
constexpr std::uint32_t kSmallAngleBits = 0x39B504F3;   // 0.00034526698

// ---------------------------------------------------------------- vector arithmetic

TEST(VectorOps, InitAndCopy) {
    Vector v{9, 9, 9};
    geom::init(&v, 1.5f, -2.25f, 3.0f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.25f);
    EXPECT_EQ(v.z, 3.0f);
    Vector w{0, 0, 0};
    geom::copy(&w, &v);
    EXPECT_TRUE(geomtest::same_bits(w, v));
    // Values are stored unchanged, signed zeros and NaN payloads included.
    const float nan = geomtest::from_bits(0x7FC01234);
    geom::init(&v, -0.0f, nan, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(bits(v.x), 0x80000000u);
    EXPECT_EQ(bits(v.y), 0x7FC01234u);
    EXPECT_EQ(bits(v.z), 1u);
}

TEST(VectorOps, AddSubScale) {
    const Vector a = vec(1, 2, 3), b = vec(4, 5, 6);
    Vector r;
    geom::add(&r, &a, &b);
    EXPECT_TRUE(geomtest::same_bits(r, vec(5, 7, 9)));
    geom::sub(&r, &a, &b);
    EXPECT_TRUE(geomtest::same_bits(r, vec(-3, -3, -3)));
    r = vec(1, -2, 0.5f);
    geom::scale(&r, 4.0f);
    EXPECT_TRUE(geomtest::same_bits(r, vec(4, -8, 2)));
    // Each component rounded to float once: 1 + 2^-24 is a tie, goes to 1.
    Vector t = vec(1.0f, 1.0f, 1.0f);
    const Vector h = vec(0x1p-24f, 0x1.8p-24f, 0x1p-25f);
    geom::add(&r, &t, &h);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 1.0f + 0x1p-23f);
    EXPECT_EQ(r.z, 1.0f);
}

TEST(VectorOps, AddAndSubMayWriteIntoTheirFirstOperand) {
    Vector a = vec(1, 2, 3);
    const Vector b = vec(10, 20, 30);
    geom::add(&a, &a, &b);
    EXPECT_TRUE(geomtest::same_bits(a, vec(11, 22, 33)));
    geom::sub(&a, &a, &b);
    EXPECT_TRUE(geomtest::same_bits(a, vec(1, 2, 3)));
    // And into the second operand.
    Vector c = vec(10, 20, 30);
    const Vector d = vec(1, 2, 3);
    geom::sub(&c, &d, &c);
    EXPECT_TRUE(geomtest::same_bits(c, vec(-9, -18, -27)));
    // The same record as both operands.
    Vector e = vec(1, 2, 3);
    geom::add(&e, &e, &e);
    EXPECT_TRUE(geomtest::same_bits(e, vec(2, 4, 6)));
}

TEST(VectorOps, MagnitudeExamples) {
    const Vector a = vec(3, 4, 0), z = vec(0, 0, 0);
    EXPECT_EQ(geom::mag(&a), 5.0f);
    EXPECT_EQ(bits(geom::mag(&z)), 0u);
    // The single-precision length of (1, 1, 2) is larger than sqrt(6).
    const Vector b = vec(1, 1, 2);
    EXPECT_EQ(geom::mag(&b), 2.4494898f);
    EXPECT_GT(static_cast<double>(geom::mag(&b)), std::sqrt(6.0));
}

TEST(VectorOps, MagnitudeRoundsTheSumToDoubleBeforeTheRoot) {
    // x^2 + y^2 = 16777225^2 (3-4-5 scaled); 16777225 is halfway between the
    // floats 16777224 and 16777226.
    // z = 0.1: the sum rounds to double as 16777225^2 exactly, its root is
    // the tie, which goes to the even 16777224. Without the rounding to
    // double the root would be just above the tie: 16777226.
    const Vector a = vec(10066335.0f, 13421780.0f, 0.1f);
    EXPECT_EQ(geom::mag(&a), 16777224.0f);
    // z = 0.25: the double sum is 16777225^2 + 2^-4 and its extended root
    // lies just above the tie: 16777226. A double-precision root would round
    // to 16777225 exactly and then to the even 16777224.
    const Vector b = vec(10066335.0f, 13421780.0f, 0.25f);
    EXPECT_EQ(geom::mag(&b), 16777226.0f);
}

// The 64-bit value the dot product keeps, as significand and exponent.
::testing::AssertionResult is_extended(const geom::extended& got, bool negative, std::uint64_t significand,
                                       int exponent) {
    if (got.significand == significand && (significand == 0 || (got.exponent == exponent)) &&
        got.negative == negative)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "significand 0x" << got.significand << std::dec
                                         << " exponent " << got.exponent << " negative " << got.negative;
}

TEST(VectorOps, DotProductExamples) {
    const Vector a = vec(1, 2, 3), b = vec(4, 5, 6);
    EXPECT_TRUE(is_extended(geom::dot(&a, &b), false, 0x8000000000000000u, 5));  // 32
    EXPECT_EQ(geom::extended_to_double(geom::dot(&a, &b)), 32.0);
    // Unrounded: (1 + 2^-23)^2 = 1 + 2^-22 + 2^-46 is kept with its 64 bits.
    const Vector c = vec(1.0f + 0x1p-23f, 0, 0);
    EXPECT_TRUE(is_extended(geom::dot(&c, &c), false, 0x8000020000020000u, 0));
    // Order (x x + y y) + z z with 64 bits: 2^80 + 1 rounds to 2^80, then
    // - 2^80 leaves 0 (x x + z z first would leave 1).
    const Vector d = vec(0x1p40f, 1.0f, -0x1p40f);
    const Vector e = vec(0x1p40f, 1.0f, 0x1p40f);
    EXPECT_TRUE(is_extended(geom::dot(&d, &e), false, 0, 0));
    // 2^64 + 1 + 2^-30: the 64-bit sum of the first two is a tie, which goes
    // to the even 2^64; the third then stands far below its last place (one
    // rounding of the whole would give 2^64 + 2).
    const Vector f = vec(0x1p32f, 1.0f, 0x1p-15f);
    EXPECT_TRUE(is_extended(geom::dot(&f, &f), false, 0x8000000000000000u, 64));
    // 2^64 + 1 + 9: 2^64 again, then 2^64 + 9 is a tie between 2^64 + 8 and
    // 2^64 + 10, and goes to the even 2^64 + 8 (the exact sum is 2^64 + 10).
    const Vector g = vec(0x1p32f, 1.0f, 3.0f);
    EXPECT_TRUE(is_extended(geom::dot(&g, &g), false, 0x8000000000000004u, 64));
}

TEST(VectorOps, CrossProductExamples) {
    const Vector x = vec(1, 0, 0), y = vec(0, 1, 0);
    Vector r;
    geom::cross(&r, &x, &y);
    EXPECT_TRUE(geomtest::same_bits(r, vec(0, 0, 1)));
    geom::cross(&r, &y, &x);
    EXPECT_TRUE(geomtest::same_bits(r, vec(0, 0, -1)));
    const Vector a = vec(1, 2, 3), b = vec(4, 5, 6);
    geom::cross(&r, &a, &b);
    EXPECT_TRUE(geomtest::same_bits(r, vec(-3, 6, -3)));
}

TEST(VectorOps, CrossProductRoundsTheExtendedDifference) {
    Vector r;
    // Exact x component 1 + 2^-11 + 2^-24 + 2^-80: extended precision drops
    // 2^-80 and leaves a tie, which goes to the even 1 + 2^-11 (correct
    // rounding of the exact value would give 1 + 2^-11 + 2^-23).
    const Vector a = vec(0, 1.0f + 0x1p-12f, 0x1p-40f), b = vec(0, -0x1p-40f, 1.0f + 0x1p-12f);
    geom::cross(&r, &a, &b);
    EXPECT_EQ(r.x, 1.0f + 0x1p-11f);
    // Exact 1 + 2^-11 + 2^-24 + 2^-60: extended keeps 2^-60, so the value is
    // above the tie and goes up (a double difference would drop it and go
    // to the even 1 + 2^-11).
    const Vector c = vec(0, 1.0f + 0x1p-12f, 0x1p-30f), d = vec(0, -0x1p-30f, 1.0f + 0x1p-12f);
    geom::cross(&r, &c, &d);
    EXPECT_EQ(r.x, 1.0f + 0x1p-11f + 0x1p-23f);
}

struct AngleCase {
    Vector a, b;
    std::uint32_t expect;
    const char* what;
};

TEST(VectorOps, AngleExamples) {
    const AngleCase cases[] = {
        {vec(0, 0, 0), vec(1, 2, 3), 0, "zero first operand"},
        {vec(1, 2, 3), vec(0, 0, 0), 0, "zero second operand"},
        {vec(0, 0, 0), vec(0, 0, 0), 0, "both zero"},
        {vec(1, 0, 0), vec(-1, 0, 0), kPiFloatBits, "opposite: clamp to 3.1415927"},
        {vec(1, 0, 0), vec(0, 1, 0), kHalfPiBits, "right angle"},
        {vec(1, 0, 0), vec(1, 0, 0), 0, "same unit vector"},
        {vec(1, 1, 2), vec(1, 1, 2), kSmallAngleBits, "cos_theta 0.99999994"},
    };
    for (const AngleCase& c : cases) {
        EXPECT_EQ(bits(geom::angle(&c.a, &c.b)), c.expect) << c.what;
    }
    EXPECT_FLOAT_EQ(geomtest::from_bits(kSmallAngleBits), 0.00034526698f);
}

TEST(VectorOps, AngleUsesTheDoubleArcCosine) {
    // The angle is the double arc cosine of cos_theta rounded to float. These
    // rows tell it apart from the alternatives: the float arc cosine, and a
    // correctly rounded one (the last two rows are double-rounding cases,
    // where the correctly rounded float is one place higher).
    struct {
        float c, y;
        std::uint32_t expect;
    } cases[] = {
        {-0x1.903b1cp-2f, 0x1.d745c6p-1f, 0x3ffc7605},
        {-0x1.705db8p-1f, 0x1.639944p-1f, 0x4017eccd},
        {-0x1.5fe7fp-1f, 0x1.73e536p-1f, 0x40150787},
        {0x1.04c444p-12f, 1.0f, 0x3fc907b4},  // correctly rounded: 0x3fc907b5
        {0x1.110b46p-26f, 1.0f, 0x3fc90fda},  // correctly rounded: 0x3fc90fdb
    };
    for (const auto& c : cases) {
        const Vector a = vec(1, 0, 0), b = vec(c.c, c.y, 0);
        EXPECT_EQ(bits(geom::angle(&a, &b)), c.expect) << c.c;
    }
}

TEST(VectorOps, AngleNeverLeavesItsRange) {
    geomtest::Rng rng(geomtest::test_seed(20240611));
    for (int i = 0; i < 20000; i++) {
        Vector a, b;
        geom::init(&a, (float)rng.uniform(-10, 10), (float)rng.uniform(-10, 10), (float)rng.uniform(-10, 10));
        b = a;
        if (rng.coin()) geom::scale(&b, (float)rng.uniform(-3, 3));
        else geom::init(&b, (float)rng.uniform(-10, 10), (float)rng.uniform(-10, 10), (float)rng.uniform(-10, 10));
        const float t = geom::angle(&a, &b);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(bits(t), kPiFloatBits);
    }
}

// ---------------------------------------------------------------- inclusion test

const std::vector<Vector> kSquare = {vec(0, 0, 0), vec(1, 0, 0), vec(1, 1, 0), vec(0, 1, 0)};
const std::vector<Vector> kSquareReversed = {vec(0, 1, 0), vec(1, 1, 0), vec(1, 0, 0), vec(0, 0, 0)};
const std::vector<Vector> kTriangle = {vec(0, 0, 0), vec(4, 0, 0), vec(4, 4, 0)};
const std::vector<Vector> kChevron = {vec(0, 0, 0), vec(1, 1, 0), vec(2, 0, 0), vec(1, 3, 0)};

struct InsideCase {
    const char* what;
    const std::vector<Vector>* poly;
    Vector point;
    int inside;
    // Expected length: exact bits when bits != 0, else approximately approx.
    std::uint32_t length_bits;
    double approx;
};

const InsideCase kInsideCases[] = {
    {"square, middle", &kSquare, vec(0.5f, 0.5f, 0), 1, 0x40C90FDB, 0},  // 6.2831855
    {"square, outside", &kSquare, vec(2, 2, 0), 0, 0x00000000, 0},
    {"reversed square, middle", &kSquareReversed, vec(0.5f, 0.5f, 0), 1, 0x40C90FDB, 0},
    {"reversed square, outside", &kSquareReversed, vec(2, 2, 0), 0, 0x00000000, 0},
    {"square, on an edge", &kSquare, vec(1, 0.5f, 0), 1, kPiFloatBits, 0},
    {"reversed square, on an edge", &kSquareReversed, vec(1, 0.5f, 0), 1, kPiFloatBits, 0},
    {"square, a little above", &kSquare, vec(0.5f, 0.5f, 0.2f), 1, 0, 5.56},
    {"square, high above", &kSquare, vec(0.5f, 0.5f, 1), 0, 0, 1.50},
    {"triangle, inside", &kTriangle, vec(3, 1, 0), 1, 0, 6.2831855},
    {"triangle, corner 0", &kTriangle, vec(0, 0, 0), 0, 0, 3.141592653589793 / 4},
    {"triangle, corner 1", &kTriangle, vec(4, 0, 0), 0, 0, 3.141592653589793 / 2},
    {"triangle, corner 2", &kTriangle, vec(4, 4, 0), 0, 0, 3.141592653589793 / 4},
    {"triangle, on the first edge", &kTriangle, vec(2, 0, 0), 0, kBelowPiBits, 0},
    {"chevron, reflex corner", &kChevron, vec(1, 1, 0), 1, 0, 3 * 3.141592653589793 / 2},
    {"chevron, corner 0", &kChevron, vec(0, 0, 0), 0, 0, -1},
    {"chevron, corner 2", &kChevron, vec(2, 0, 0), 0, 0, -1},
    {"chevron, corner 3", &kChevron, vec(1, 3, 0), 0, 0, -1},
    {"chevron, in the notch", &kChevron, vec(1, 0.25f, 0), 0, 0, -1},
};

TEST(PolyInside, WorkedExamples) {
    for (const InsideCase& c : kInsideCases) {
        const int n = static_cast<int>(c.poly->size());
        EXPECT_EQ(poly_inside(c.poly->data(), n, &c.point), c.inside) << c.what;
        const float len = poly_inside_length(c.poly->data(), n, &c.point);
        if (c.length_bits != 0 || c.approx == 0) {
            EXPECT_EQ(bits(len), c.length_bits) << c.what << ": length " << len;
        } else if (c.approx > 0) {
            EXPECT_NEAR(len, c.approx, 0.01) << c.what;
        }
    }
}

TEST(PolyInside, LengthsAtTheThreshold) {
    // The edge of the square: exactly the float pi, counted as inside because
    // the comparison is with the double pi.
    const Vector on_square_edge = vec(1, 0.5f, 0);
    const float a = poly_inside_length(kSquare.data(), 4, &on_square_edge);
    EXPECT_EQ(bits(a), kPiFloatBits);
    EXPECT_FLOAT_EQ(a, 3.1415927f);
    EXPECT_GT(static_cast<double>(a), 3.141592653589793);
    EXPECT_FALSE(a > 3.1415927f);  // a float comparison would say outside
    // The triangle's first edge: the last addition is a tie that goes to the
    // even 3.1415925, below pi.
    const Vector on_triangle_edge = vec(2, 0, 0);
    const float b = poly_inside_length(kTriangle.data(), 3, &on_triangle_edge);
    EXPECT_EQ(bits(b), kBelowPiBits);
    EXPECT_FLOAT_EQ(b, 3.1415925f);
}

TEST(PolyInside, EmptyAndDegenerateSizes) {
    const Vector p = vec(0.5f, 0.5f, 0);
    EXPECT_EQ(poly_inside(kSquare.data(), 0, &p), 0);
    EXPECT_EQ(bits(poly_inside_length(kSquare.data(), 0, &p)), 0u);
    EXPECT_EQ(poly_inside(kSquare.data(), -3, &p), 0);
    EXPECT_EQ(poly_inside(nullptr, 0, &p), 0);
    // One corner: the edge from it to itself contributes nothing.
    EXPECT_EQ(poly_inside(kSquare.data(), 1, &p), 0);
    // Two corners: there and back, the two terms cancel.
    EXPECT_EQ(poly_inside(kSquare.data(), 2, &p), 0);
}

TEST(PolyInside, CornersOfATriangleAreNeverInside) {
    geomtest::Rng rng(geomtest::test_seed(7));
    for (int i = 0; i < 5000; i++) {
        Vector t[3];
        for (Vector& c : t)
            geom::init(&c, (float)rng.uniform(-100, 100), (float)rng.uniform(-100, 100),
                      (float)rng.uniform(-100, 100));
        for (const Vector& c : t) ASSERT_EQ(poly_inside(t, 3, &c), 0) << "seed 7 case " << i;
    }
}

}  // namespace
