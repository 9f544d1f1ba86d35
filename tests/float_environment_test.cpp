// The arithmetic runs in the default floating-point environment whatever
// the caller set: a -ffast-math link starts a program with subnormals
// flushed to zero, and a caller may round another way.

#include "geometry/float_environment.h"
#include "geometry/rounding_fence.h"
#include "geometry/vector_inline.h"

#include <gtest/gtest.h>

#include <cfenv>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

float smallest_sum()
{
    // Subnormal: flushed to zero or rounded up, it would read otherwise.
    volatile float a = 0x1p-149f, b = 0x1p-148f;
    return a + b;
}

TEST(FloatEnvironment, TheDefaultIsSetAndTheCallersPutBack)
{
    std::fesetround(FE_UPWARD);
#if defined(__SSE__)
    const unsigned flush = 0x8040;  // flush to zero, denormals are zero
    _mm_setcsr(_mm_getcsr() | flush);
    const unsigned callers = _mm_getcsr();
    ASSERT_EQ(smallest_sum(), 0.0f);
#endif
    float_environment saved;
    enter_default_float_environment(&saved);
    EXPECT_EQ(smallest_sum(), 0x3p-149f);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    leave_default_float_environment(&saved);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
#if defined(__SSE__)
    EXPECT_EQ(_mm_getcsr(), callers);
    _mm_setcsr(_mm_getcsr() & ~flush);
#endif
    std::fesetround(FE_TONEAREST);
}

// A product that must be rounded on its own stays so under any contraction
// the build allows (tools/flags_check.sh runs this contracted, for a
// processor with fused multiply-adds): (1 + 2^-27)(1 - 2^-27) is 1 - 2^-54,
// which rounds to 1, so the sum is 0; fused, it would be -2^-54 (in float,
// 2^-13 and -2^-26).
TEST(FloatEnvironment, AFencedProductIsRoundedBeforeTheSum)
{
    volatile double a = 1.0 + 0x1p-27, b = 1.0 - 0x1p-27, c = -1.0;
    const double x = a, y = b, z = c;
    EXPECT_EQ(geom::product(x, y) + z, 0.0);
    volatile float fa = 1.0f + 0x1p-13f, fb = 1.0f - 0x1p-13f, fc = -1.0f;
    const float fx = fa, fy = fb, fz = fc;
    EXPECT_EQ(geom::product(fx, fy) + fz, 0.0f);
}

}  // namespace
