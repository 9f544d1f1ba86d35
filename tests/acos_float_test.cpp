// acos_float: the exact arc cosine rounded to double, then to float. The
// expected bit patterns were computed at 300 bits and rounded twice, apart
// from the C library; tools/acos_check.cpp covers every input against MPFR.

#include "geometry/acos_float.h"
#include "geometry/vector_inline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry_test_support.h"

namespace {

using geomtest::bits;
using geomtest::from_bits;

using AcosFunction = float (*)(float);

struct NamedFunction {
    AcosFunction f;
    const char* name;
};

const NamedFunction kBothPaths[] = {
    {acos_float, "acos_float"},
    {acos_float_careful, "acos_float_careful"},
};

struct RuleCase {
    std::uint32_t c, expect;
    const char* what;
};

TEST(AcosFloat, RoundsTheExactValueToDoubleThenFloat) {
    const RuleCase cases[] = {
        // The double result is a float midpoint exactly, which goes to the
        // even float; rounding the exact value once gives 0x3fc90fdb and
        // 0x3fc907b5.
        {0x328885a3, 0x3fc90fda, "double rounding, c = 1.5893255e-08"},
        {0x39826222, 0x3fc907b4, "double rounding, c = 0.00024868647"},
        {0x00000000, 0x3fc90fdb, "+0: pi/2"},
        {0x80000000, 0x3fc90fdb, "-0: pi/2"},
        {0x00000001, 0x3fc90fdb, "smallest subnormal"},
        {0x80000001, 0x3fc90fdb, "smallest negative subnormal"},
        {0x007fffff, 0x3fc90fdb, "largest subnormal"},
        {0x32800000, 0x3fc90fdb, "2^-26: still pi/2's float"},
        {0xb3000000, 0x3fc90fdb, "-2^-25: still pi/2's float"},
        {0x33800000, 0x3fc90fda, "2^-24: one float below"},
        {0x3f7fffff, 0x39b504f3, "largest float below 1"},
        {0xbf7fffff, 0x40490a32, "largest magnitude above -1"},
        // Where the reduction changes from pi/2 -+ asin(c) to the half-angle
        // square root, on both sides.
        {0x3effffff, 0x3f860a92, "just below 1/2"},
        {0x3f000000, 0x3f860a92, "1/2: pi/3"},
        {0x3f000001, 0x3f860a91, "just above 1/2"},
        {0xbeffffff, 0x40060a92, "just above -1/2"},
        {0xbf000000, 0x40060a92, "-1/2: 2 pi/3"},
        {0xbf000001, 0x40060a92, "just below -1/2"},
        // Double results within a few hundred units of a float midpoint: the
        // fast estimate cannot tell, the double-double path decides.
        {0xba9d5f75, 0x3fc93733, "2 units above a midpoint"},
        {0xbc406ccd, 0x3fca90b6, "1 unit below a midpoint"},
        {0x3c8a2f9b, 0x3fc6e716, "2 units above a midpoint"},
        {0xbf006330, 0x40062738, "9 units above, below -1/2"},
        {0x3f016902, 0x3f8539c1, "123 units below, above 1/2"},
        {0xbf0b5eb0, 0x40096007, "267 units below, below -1/2"},
        {0x3f19beca, 0x3f6d34b8, "156 units below"},
        {0x3f483b60, 0x3f2c349d, "94 units above"},
    };
    for (const NamedFunction& fn : kBothPaths) {
        for (const RuleCase& rc : cases) {
            EXPECT_EQ(bits(fn.f(from_bits(rc.c))), rc.expect)
                << fn.name << ": " << rc.what << " (c bits " << std::hex << rc.c << ")";
        }
    }
    EXPECT_FLOAT_EQ(acos_float(from_bits(0x3f7fffff)), 0.00034526698f);
}

TEST(AcosFloat, OutsideTheIntervalGivesTheEndValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float c;
        std::uint32_t expect;
    } cases[] = {
        {1.0f, 0x00000000},  {1.5f, 0x00000000},  {inf, 0x00000000},
        {-1.0f, 0x40490fdb}, {-2.0f, 0x40490fdb}, {-inf, 0x40490fdb},
    };
    for (const NamedFunction& fn : kBothPaths) {
        for (const auto& oc : cases) {
            EXPECT_EQ(bits(fn.f(oc.c)), oc.expect) << fn.name << " at " << oc.c;
        }
        EXPECT_TRUE(std::isnan(fn.f(std::numeric_limits<float>::quiet_NaN()))) << fn.name;
        EXPECT_TRUE(std::isnan(fn.f(-std::numeric_limits<float>::quiet_NaN()))) << fn.name;
    }
}

// Inputs spread over (-1, 1): a stride through all bit patterns of both
// signs, seeded uniform values, and dense runs of consecutive floats where
// the work changes (near 0, around -1/2 and 1/2, next to -1 and 1).
std::vector<float> spread_inputs(std::uint32_t stride, int uniform_count, std::uint32_t run_length) {
    std::vector<float> out;
    geomtest::Rng rng(geomtest::test_seed(20261216));
    const std::uint32_t offset = static_cast<std::uint32_t>(rng.next() % stride);
    for (std::uint32_t sign : {0x00000000u, 0x80000000u}) {
        for (std::uint64_t p = offset; p < 0x3f800000u; p += stride) {
            out.push_back(from_bits(sign | static_cast<std::uint32_t>(p)));
        }
    }
    for (int i = 0; i < uniform_count; i++) {
        const float c = static_cast<float>(rng.uniform(-1.0, 1.0));
        if (c > -1.0f && c < 1.0f) out.push_back(c);
    }
    const std::uint32_t run_starts[] = {
        0x32800000, 0xb2800000,                          // about 1.5e-8
        0x3f000000 - run_length / 2, 0xbf000000 - run_length / 2,  // -1/2 and 1/2
        0x3f800000 - run_length, 0xbf800000 - run_length,          // next to -1 and 1
    };
    for (std::uint32_t start : run_starts) {
        for (std::uint32_t k = 0; k < run_length; k++) out.push_back(from_bits(start + k));
    }
    return out;
}

TEST(AcosFloat, FastPathAgreesWithTheDoubleDoublePath) {
    // Holds on every platform: the two paths share only the table and the
    // reduction, and the double-double path alone decides the rounding.
    int failures = 0;
    for (float c : spread_inputs(8191, 100000, 20000)) {
        const std::uint32_t fast = bits(acos_float(c));
        const std::uint32_t careful = bits(acos_float_careful(c));
        if (fast != careful && ++failures <= 10) {
            ADD_FAILURE() << "c bits " << std::hex << bits(c) << ": fast " << fast << ", careful " << careful;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(AcosFloat, NeverIncreasesWithTheCosine) {
    // acos decreases and both roundings are monotone, so along consecutive
    // floats the result may stay or fall, never rise.
    const std::uint32_t windows[][2] = {
        {0x00000000, 0x00040000},  // up from +0
        {0x80040000, 0x80000000},  // -0 backwards, i.e. up to -0
        {0x3efc0000, 0x3f040000},  // across 1/2
        {0xbf040000, 0xbefc0000},  // across -1/2, walked from -0.51 up
        {0x3f7c0000, 0x3f7fffff},  // up to the largest float below 1
        {0xbf7fffff, 0xbf7c0000},  // up from the largest magnitude above -1
    };
    for (const auto& w : windows) {
        // Walk bit patterns so that the cosine rises.
        const bool negative = (w[0] & 0x80000000u) != 0;
        const std::uint32_t first = w[0], last = w[1];
        float previous = acos_float(from_bits(first));
        std::uint32_t p = first;
        while (p != last) {
            p = negative ? p - 1 : p + 1;
            const float now = acos_float(from_bits(p));
            ASSERT_LE(now, previous) << "c bits " << std::hex << p;
            previous = now;
        }
    }
}

#ifdef __GLIBC__
// glibc's double acos rounded to float equals the rule on every float in
// (-1, 1), as measured on x86-64 and aarch64; other C libraries promise
// nothing, which is why acos_float exists.
TEST(AcosFloat, MatchesGlibcDoubleArcCosine) {
    struct Target {
        NamedFunction fn;
        std::uint32_t stride;
        int uniform_count;
        std::uint32_t run_length;
    };
    const Target targets[] = {
        {{acos_float, "acos_float"}, 1021, 1000000, 200000},
        {{acos_float_careful, "acos_float_careful"}, 16381, 50000, 10000},
    };
    for (const Target& t : targets) {
        int failures = 0;
        for (float c : spread_inputs(t.stride, t.uniform_count, t.run_length)) {
            const float want = static_cast<float>(std::acos(static_cast<double>(c)));
            const float got = t.fn.f(c);
            if (bits(got) != bits(want) && ++failures <= 10) {
                ADD_FAILURE() << t.fn.name << ", c bits " << std::hex << bits(c) << ": got " << bits(got)
                              << ", glibc " << bits(want);
            }
        }
        EXPECT_EQ(failures, 0) << t.fn.name;
    }
}
#endif

}  // namespace

// The table of the cosines nearest 1 gives acos_float's bits for every float
// from below its first entry up to 1, where the lookup takes over from the
// function.
TEST(AcosFloat, NearOneTableGivesTheSameBits) {
    const float* table = acos_near_one_table();
    int looked_up = 0;
    for (float c = 0.99f; c < 1.0f; c = std::nextafter(c, 2.0f)) {
        const float want = acos_float(c);
        const float got = geom::acos_looked_up(c, table);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got)) << "at " << c;
        looked_up += c >= 1.0f - acos_near_one_count * 0x1p-24f;
    }
    EXPECT_EQ(looked_up, acos_near_one_count);
}
