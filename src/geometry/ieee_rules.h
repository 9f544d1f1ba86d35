#pragma once

// Every number the program writes rests on IEEE 754 rounding done exactly as
// the code says it. Settings that let the compiler bend it are refused here,
// with the fix, rather than giving other files without a word.

#include <cfloat>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "ZOBRIX's results rest on exact IEEE 754 rounding: build without -ffast-math, -ffinite-math-only, -fassociative-math and -freciprocal-math (add -fno-fast-math after them)"
#endif

// clang tells no macro for most of them (-fassociative-math,
// -freciprocal-math, -funsafe-math-optimizations, -fno-signed-zeros,
// -fno-honor-nans, -fapprox-func), so there they are switched back off for
// the rest of every file that includes this header: each geometry header
// includes it first. Precise mode lets clang fuse a multiply-add within one
// expression where the processor has one; the products that matter are
// fenced against that (rounding_fence.h).
#if defined(__clang__)
#pragma float_control(precise, on)
#endif

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "float and double expressions must be evaluated in their own precision (FLT_EVAL_METHOD 0): on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif
