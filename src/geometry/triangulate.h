#pragma once

#include "geometry/vector.h"

// 1 when the angle sum of the polygon's edges seen from v exceeds pi.
int poly_inside(const Vector* poly, int polysize, const Vector* v);

// The length of that angle sum, the single-precision value that poly_inside
// compares with the double-precision pi (Part 3.2, step 3).
float poly_inside_length(const Vector* poly, int polysize, const Vector* v);

// Cuts one ear off the polygon: on 1, v1 v2 v3 hold the triangle in the
// polygon's order, its middle corner is gone and polysize is one less (0 after
// the last triangle). On 0 nothing changed. When cut is given it receives the
// index of the removed corner, or -1 when the last three corners were taken.
int remove_triangle(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3,
                    int* cut = nullptr);
