#pragma once

#include <atomic>
#include <vector>

#include "geometry/triangulate.h"
#include "geometry/vector.h"

// A whole polygon cut to the end: the triangles that calling remove_triangle
// until it returns 0 gives, in that order, without its cost of a scan of
// every corner for every question. The polygon is a ring of linked corners,
// the corners lie in a grid for the corner test, and what a candidate's
// corner test found is kept until its triangle or the corner it found goes.
//
// poly[0, n) and corner[0, n) as remove_triangle takes them (corner[i] the
// number the triangles give for poly[i]). Each triangle's three numbers are
// appended to *tri. Returns the corners left over, as remove_triangle's
// *polysize is left at its first 0: those corners are then poly[0, k) and
// corner[0, k), in order (what lies beyond is unspecified).
//
// When stop is not null and *stop turns true (set from another thread), the
// cut ends before its next ear, returning the corners left as above: the
// caller, who asked for the stop, sees *stop set and drops the triangles.
int cut_whole_polygon(Vector* poly, int* corner, int n, std::vector<int>* tri,
                      const std::atomic<bool>* stop = nullptr);

// The same on the lanes given (the machine's two-lane form for the four-lane
// kind, and where the lanes are not available): the tests hold each against
// the exact rules.
int cut_whole_polygon_on(cut_lanes kind, Vector* poly, int* corner, int n, std::vector<int>* tri);
