#pragma once

#include "geometry/ieee_rules.h"

// Two doubles side by side, and the few operations the inclusion filter
// (inside_filter.cpp) does on them. Where SSE2 is present (every x86-64
// processor) a pair is one register; elsewhere it is a plain pair of doubles
// and each operation does the same IEEE operation on each lane in turn. Both
// give the same doubles, lane for lane: sums, differences, products,
// quotients and square roots are correctly rounded either way, a compare
// gives a lane of all ones or all zeros by the same ordered and unordered
// rules, and the bitwise operations then pick, clear and combine lanes alike.
//
// `lanes` is the one place where the filter chooses between them; the
// portable pair is built everywhere so that the tests can hold the two forms
// against each other on x86-64.

#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/rounding_fence.h"

namespace geom {

// ---------------------------------------------------------------- portable

struct lanes_portable {
    static constexpr int width = 2;
    double lo, hi;
};

inline lanes_portable operator+(lanes_portable a, lanes_portable b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline lanes_portable operator-(lanes_portable a, lanes_portable b) { return {a.lo - b.lo, a.hi - b.hi}; }
// Products are fenced: fused into the sums that take them they would give
// other bits under other compiler flags, and the two forms other bits apart.
inline lanes_portable operator*(lanes_portable a, lanes_portable b) { return {product(a.lo, b.lo), product(a.hi, b.hi)}; }
inline lanes_portable operator/(lanes_portable a, lanes_portable b) { return {a.lo / b.lo, a.hi / b.hi}; }
inline lanes_portable lanes_sqrt(lanes_portable a) { return {std::sqrt(a.lo), std::sqrt(a.hi)}; }

// A compare's lane: all ones where it holds, all zeros where not.
inline double lane_mask(bool holds) { return std::bit_cast<double>(holds ? ~std::uint64_t{0} : std::uint64_t{0}); }
inline std::uint64_t lane_bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double lane_from_bits(std::uint64_t u) { return std::bit_cast<double>(u); }

// a < b, a > b, a == b: false where either is NaN.
inline lanes_portable lanes_lt(lanes_portable a, lanes_portable b) {
    return {lane_mask(a.lo < b.lo), lane_mask(a.hi < b.hi)};
}
inline lanes_portable lanes_gt(lanes_portable a, lanes_portable b) {
    return {lane_mask(a.lo > b.lo), lane_mask(a.hi > b.hi)};
}
inline lanes_portable lanes_eq(lanes_portable a, lanes_portable b) {
    return {lane_mask(a.lo == b.lo), lane_mask(a.hi == b.hi)};
}
// a != b and !(a <= b): true where either is NaN.
inline lanes_portable lanes_ne(lanes_portable a, lanes_portable b) {
    return {lane_mask(a.lo != b.lo), lane_mask(a.hi != b.hi)};
}
inline lanes_portable lanes_nle(lanes_portable a, lanes_portable b) {
    return {lane_mask(!(a.lo <= b.lo)), lane_mask(!(a.hi <= b.hi))};
}

// a > b ? a : b and a < b ? a : b: b where either is NaN, and where the two
// are equal.
inline lanes_portable lanes_max(lanes_portable a, lanes_portable b) {
    return {a.lo > b.lo ? a.lo : b.lo, a.hi > b.hi ? a.hi : b.hi};
}
inline lanes_portable lanes_min(lanes_portable a, lanes_portable b) {
    return {a.lo < b.lo ? a.lo : b.lo, a.hi < b.hi ? a.hi : b.hi};
}

inline lanes_portable lanes_and(lanes_portable a, lanes_portable b) {
    return {lane_from_bits(lane_bits(a.lo) & lane_bits(b.lo)), lane_from_bits(lane_bits(a.hi) & lane_bits(b.hi))};
}
inline lanes_portable lanes_or(lanes_portable a, lanes_portable b) {
    return {lane_from_bits(lane_bits(a.lo) | lane_bits(b.lo)), lane_from_bits(lane_bits(a.hi) | lane_bits(b.hi))};
}
// b with the bits of a cleared.
inline lanes_portable lanes_and_not(lanes_portable a, lanes_portable b) {
    return {lane_from_bits(~lane_bits(a.lo) & lane_bits(b.lo)), lane_from_bits(~lane_bits(a.hi) & lane_bits(b.hi))};
}

// The sign bits: bit 0 from the low lane, bit 1 from the high one.
inline int lanes_signs(lanes_portable a) {
    return static_cast<int>(lane_bits(a.lo) >> 63) | static_cast<int>(lane_bits(a.hi) >> 63) << 1;
}
inline double lanes_lo(lanes_portable a) { return a.lo; }
inline double lanes_hi(lanes_portable a) { return a.hi; }

inline void lanes_set(lanes_portable* r, double lo, double hi) { *r = {lo, hi}; }
inline void lanes_load(lanes_portable* r, const double* v) { *r = {v[0], v[1]}; }
inline void lanes_store(lanes_portable a, double* v) {
    v[0] = a.lo;
    v[1] = a.hi;
}
inline lanes_portable lanes_splat(lanes_portable*, double x) { return {x, x}; }

// ---------------------------------------------------------------- SSE2

#if defined(__SSE2__)
struct lanes_sse2 {
    static constexpr int width = 2;
    __m128d v;
};

inline lanes_sse2 operator+(lanes_sse2 a, lanes_sse2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline lanes_sse2 operator-(lanes_sse2 a, lanes_sse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline lanes_sse2 operator*(lanes_sse2 a, lanes_sse2 b) { return {fenced(_mm_mul_pd(a.v, b.v))}; }
inline lanes_sse2 operator/(lanes_sse2 a, lanes_sse2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_sqrt(lanes_sse2 a) { return {_mm_sqrt_pd(a.v)}; }

inline lanes_sse2 lanes_lt(lanes_sse2 a, lanes_sse2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_gt(lanes_sse2 a, lanes_sse2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_eq(lanes_sse2 a, lanes_sse2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_ne(lanes_sse2 a, lanes_sse2 b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_nle(lanes_sse2 a, lanes_sse2 b) { return {_mm_cmpnle_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_max(lanes_sse2 a, lanes_sse2 b) { return {_mm_max_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_min(lanes_sse2 a, lanes_sse2 b) { return {_mm_min_pd(a.v, b.v)}; }

inline lanes_sse2 lanes_and(lanes_sse2 a, lanes_sse2 b) { return {_mm_and_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_or(lanes_sse2 a, lanes_sse2 b) { return {_mm_or_pd(a.v, b.v)}; }
inline lanes_sse2 lanes_and_not(lanes_sse2 a, lanes_sse2 b) { return {_mm_andnot_pd(a.v, b.v)}; }

inline int lanes_signs(lanes_sse2 a) { return _mm_movemask_pd(a.v); }
inline double lanes_lo(lanes_sse2 a) { return _mm_cvtsd_f64(a.v); }
inline double lanes_hi(lanes_sse2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }

inline void lanes_set(lanes_sse2* r, double lo, double hi) { r->v = _mm_set_pd(hi, lo); }
// From values that are mostly just made: set, not loaded, so that the compiler
// can keep them in registers.
inline void lanes_load(lanes_sse2* r, const double* v) { r->v = _mm_set_pd(v[1], v[0]); }
inline void lanes_store(lanes_sse2 a, double* v) { _mm_storeu_pd(v, a.v); }
inline lanes_sse2 lanes_splat(lanes_sse2*, double x) { return {_mm_set1_pd(x)}; }
#endif

// ---------------------------------------------------------------- the choice

#if defined(__SSE2__)
using lanes = lanes_sse2;
#else
using lanes = lanes_portable;
#endif

// ---------------------------------------------------------------- on either

template <class L>
inline L lanes_of(double lo, double hi) {
    L r;
    lanes_set(&r, lo, hi);
    return r;
}

}  // namespace geom
