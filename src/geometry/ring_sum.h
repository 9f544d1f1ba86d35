#pragma once

#include "geometry/ieee_rules.h"

// The angle sum of a polygon kept as a ring of linked corners (the whole
// cutter's): pts[head], pts[next[head]], ... (size corners), seen from v.
// Two forms: the exact rules' own length, and a cheaper sum that leaves the
// float rounding of each term's direction out and bounds it instead, for
// polygons too large for the inclusion filter.

#include "geometry/vector.h"

// What the exact rules' terms add up to, in double: their sum (x, y, z), the
// sum of their lengths, and whether every term was finite.
struct ring_sums {
    double x, y, z, lengths;
    bool finite;
};

// poly_inside_length of the ring's polygon, bit for bit; each corner's
// offset from v is formed once. With sums, the terms are also added up
// there. near_one: acos_near_one_table() or null (the same results).
float poly_inside_length_ring(const Vector* pts, const int* next, int head, int size, const Vector* v,
                              const float* near_one, ring_sums* sums = nullptr);

// A bound on how far the exact rules' float sum of size terms lies from the
// terms' real sum, when none of the real partial sums (from the first term
// to each) is longer than partials: the sum of the terms' lengths, say.
double float_sum_bound(int size, double partials);

// The sharp sum: each term the exact rules' angle times a unit normal in
// double. (x, y, z) lies within error of the real sum of the exact terms,
// whose lengths add up to at most lengths; no real partial sum from the
// ring's head is longer than partials.
struct sharp_sum {
    double x, y, z, lengths, error, partials;
};

// False where an edge is left to the exact rules (an offset or a cross
// product out of the range where the bound is proved, NaN and infinities
// included).
bool sharp_ring_sum(const Vector* pts, const int* next, int head, int size, const Vector* v,
                    const float* near_one, sharp_sum* out);

// 1 or 0 where the sharp sum proves poly_inside's answer for the ring's
// polygon, -1 where it cannot.
int sharp_answer(int size, const sharp_sum* s);
