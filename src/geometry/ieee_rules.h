#pragma once

// Every number the program writes rests on IEEE 754 rounding done exactly as
// the code says it. Settings that let the compiler bend it are refused here,
// with the fix, rather than giving other files without a word.

// 32-bit x86 without SSE2 keeps doubles on the x87 stack, with 64-bit
// significands, however FLT_EVAL_METHOD reads: clang's -msse -mfpmath=sse
// does float arithmetic in SSE registers, tells FLT_EVAL_METHOD 0, and still
// rounds every double product and sum twice. Only the predefined macros are
// read, before any header, so the refusal comes first whatever else the
// build lacks.
#if (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2_MATH__) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error "float and double expressions must be evaluated in their own precision: on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif

#include <bit>
#include <cfloat>
#include <cstdint>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "ZOBRIX's results rest on exact IEEE 754 rounding: build without -ffast-math, -ffinite-math-only, -fassociative-math and -freciprocal-math (add -fno-fast-math after them)"
#endif

// clang tells no macro for most of them (-fassociative-math,
// -freciprocal-math, -funsafe-math-optimizations, -fno-signed-zeros,
// -fno-honor-nans, -fapprox-func), so there they are switched back off for
// the rest of every file that includes this header: each geometry header
// includes it first. Precise mode turns contraction on within an
// expression, even under -ffp-contract=off, so it is switched off again
// right after. -ffp-contract=fast overrides both: the products that matter
// are fenced against that (rounding_fence.h). clang 14 has precise mode
// only for x86, POWER and IBM Z; elsewhere (ARM, RISC-V) it would warn and
// ignore it, and only reassociation is switched off: what else those flags
// change there, the arithmetic self-check (arithmetic_check.h) finds, and
// the build and the library refuse.
#if defined(__clang__)
#if defined(__x86_64__) || defined(__i386__) || defined(__powerpc__) || defined(__s390__)
#pragma float_control(precise, on)
#endif
#pragma clang fp contract(off)
#pragma clang fp reassociate(off)
#endif

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "float and double expressions must be evaluated in their own precision (FLT_EVAL_METHOD 0): on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif

namespace geom {

// NaN and finiteness told by the encoding. A compiler told that no value is
// a NaN (clang's -fno-honor-nans, which no macro tells and no pragma undoes
// everywhere) folds x != x to false and isnan to false, and may fold
// isfinite to a test of infinity alone; integer tests on the bits it cannot
// fold.
inline bool is_nan(float x) { return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) > 0x7f800000u; }
inline bool is_nan(double x) {
    return (std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffu) > 0x7ff0000000000000u;
}
// Neither infinite nor NaN.
inline bool is_finite(float x) { return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) != 0x7f800000u; }
inline bool is_finite(double x) {
    return (std::bit_cast<std::uint64_t>(x) & 0x7ff0000000000000u) != 0x7ff0000000000000u;
}

}  // namespace geom
