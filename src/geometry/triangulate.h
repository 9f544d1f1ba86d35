#pragma once

#include "geometry/ieee_rules.h"

#include "geometry/vector.h"

// 1 when the angle sum of the polygon's edges seen from v exceeds pi.
// A cheap double-precision filter (inside_filter.h) decides where the answer
// is certain with a wide margin; everywhere else the exact rules run. The
// result is always that of poly_inside_exact.
int poly_inside(const Vector* poly, int polysize, const Vector* v);

// The exact rounding rules, every time: the reference poly_inside must match.
int poly_inside_exact(const Vector* poly, int polysize, const Vector* v);

// The length of the angle sum, the single-precision value that the exact rules
// compare with the double-precision pi.
float poly_inside_length(const Vector* poly, int polysize, const Vector* v);

// Cuts one ear off the polygon of *polysize corners poly[0, n), whose own
// corner numbers are corner[0, n) (corner[i] = i for a whole polygon). On 1,
// tri holds the corner numbers of the triangle cut, in the polygon's order;
// the ear's middle corner is gone from poly and corner alike and *polysize is
// one less (0 after the last triangle, when the last three corners are taken
// together). On 0 nothing changed: no ear is left to cut.
int remove_triangle(Vector* poly, int* corner, int* polysize, int tri[3]);

// The same with poly_inside_exact for both tests: the reference that
// remove_triangle must match corner for corner.
int remove_triangle_exact(Vector* poly, int* corner, int* polysize, int tri[3]);

// The kinds of lanes the filter can run on: two doubles as plain code (what
// runs where nothing wider is known), two in an SSE2 register, four in an
// AVX2 one. remove_triangle takes the widest the processor has; the others
// are here so that the tests can hold each against the exact rules.
enum class cut_lanes { portable, sse2, avx2 };

// Whether this build and this processor have those lanes.
bool cut_lanes_available(cut_lanes kind);

// remove_triangle on the lanes given (the machine's two-lane form where they
// are not available).
int remove_triangle_on(cut_lanes kind, Vector* poly, int* corner, int* polysize, int tri[3]);
