#pragma once

#include "geometry/ieee_rules.h"

// A product that is rounded on its own. Where a product is not exact, a
// compiler allowed to contract (-ffp-contract=fast, the default of some
// compilers and targets) may fuse it with the sum it feeds, rounding once
// instead of twice: the same source would then give other bits under other
// flags. An empty assembly statement that may change the value stands
// between the two, so the product is rounded before anything uses it. It
// costs no instruction, but it keeps the compiler from rearranging around
// it, so it stands only where the processor can fuse at all.
//
// That is every processor with a fused multiply-add instruction, whether or
// not the compiler says so: clang tells no __FP_FAST_FMA on POWER and IBM Z,
// both of which always have one. Only x86 has none unless the build targets
// it (FMA, FMA4; MSVC's AVX2), so only x86 without it goes unfenced; a
// processor not named here is fenced, in case.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace geom {

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#if defined(__FMA__) || defined(__FMA4__) || defined(__AVX2__)
#define ZOBRIX_CAN_FUSE 1
#else
#define ZOBRIX_CAN_FUSE 0
#endif
#else
#define ZOBRIX_CAN_FUSE 1
#endif

// x itself, after a barrier the compiler cannot see through (float or double).
template <class Real>
inline Real fenced(Real x) {
#if !ZOBRIX_CAN_FUSE
#elif defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__)))
    asm("" : "+x"(x));
#elif defined(__GNUC__) && defined(__aarch64__)
    asm("" : "+w"(x));
#elif defined(__GNUC__) && (defined(__powerpc__) || defined(__s390__) || \
                            (defined(__riscv) && defined(__riscv_flen) && __riscv_flen >= 64))
    // A floating-point register: the value stays where the arithmetic has it.
    asm("" : "+f"(x));
#elif defined(__GNUC__)
    asm("" : "+m"(x));
#else
    volatile Real v = x;
    x = v;
#endif
    return x;
}

#if defined(__SSE2__)
inline __m128d fenced(__m128d x) {
#if ZOBRIX_CAN_FUSE && defined(__GNUC__)
    asm("" : "+x"(x));
#elif ZOBRIX_CAN_FUSE
    volatile __m128d v = x;
    x = v;
#endif
    return x;
}
#endif

// a * b, rounded to double (or float) before any sum takes it.
inline double product(double a, double b) { return fenced(a * b); }
inline float product(float a, float b) { return fenced(a * b); }

}  // namespace geom
