#pragma once

#include "geometry/ieee_rules.h"

// The vector angle's arc cosine: for a float c strictly between -1 and 1,
// the exact arc cosine rounded to the nearest double, then that double
// rounded to the nearest float (ties to even both times). The C libraries'
// acos, acosf and acosl do not all give those bits, and some promise nothing,
// so the angle is computed here from IEEE additions, multiplications,
// divisions and square roots only: the same bits on every compiler and
// processor that rounds them as IEEE 754 says (no contraction into fused
// multiply-adds, FLT_EVAL_METHOD 0). tools/acos_check.cpp compares it with
// MPFR over every float in (-1, 1).
//
// Callers clamp the cosine first; outside the interval the result is still
// defined: 0 for c >= 1, pi rounded to float for c <= -1 (the arc cosine's
// values at the ends), and c itself for a NaN.
float acos_float(float c);

// The double-double evaluation alone, which acos_float falls back on when its
// double estimate lies too near a point where the rounding changes. It gives
// the same results everywhere (tests compare the two over many inputs), only
// slower; it is exposed so the check and the tests can reach it on inputs the
// fast estimate settles by itself. Same behaviour outside (-1, 1).
float acos_float_careful(float c);

// acos_float at the cosines nearest 1, for the angle sums of large polygons,
// where most edges are seen under small angles: entry k is acos_float of
// 1 - k 2^-24, for k from 0 to acos_near_one_count, the floats of
// [1 - 2^-8, 1] (their spacing there is 2^-24). Made on first use, by
// acos_float itself, so every entry is its result.
inline constexpr int acos_near_one_count = 1 << 16;
const float* acos_near_one_table();
