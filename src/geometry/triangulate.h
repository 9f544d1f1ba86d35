#pragma once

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

// Cuts one ear off the polygon: on 1, v1 v2 v3 hold the triangle in the
// polygon's order, its middle corner is gone and polysize is one less (0 after
// the last triangle). On 0 nothing changed. When cut is given it receives the
// index of the removed corner, or -1 when the last three corners were taken.
int remove_triangle(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3,
                    int* cut = nullptr);

// The same with poly_inside_exact for both tests: the reference that
// remove_triangle must match corner for corner.
int remove_triangle_exact(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3,
                          int* cut = nullptr);
