#pragma once

#include "geometry/plane_projection.h"
#include "geometry/vector.h"

#include <atomic>
#include <vector>

// The robust cut of a polygon in space with holes: in the plane onto which
// its outline projects best (plane_projection.h), by ear clipping decided
// by exact predicates (ear_search.h), the holes joined to the outline by
// bridges (hole_bridges.h), and, with delaunay, the triangles then flipped
// to the constrained Delaunay triangulation (delaunay_flip.h). Every polygon
// that is simple in that plane, holes included, is cut into n + 2h - 2
// triangles turning as its outline does, none of zero area, none
// overlapping, every corner used.

struct robust_outcome {
    int left;      // corners dropped or left over (0 for a simple polygon)
    bool whole;    // cut to the end by ears alone, every hole with an area joined
};

// pts[0, n) holds the outline, then each hole: hole k from
// hole_start[k] (increasing, within n) to the next start or n. Every
// coordinate must be finite. Each triangle's three corner numbers (into
// pts) are appended to *tri, turning as the outline does. With fan, what a
// ring that is not simple leaves over is written as a fan. With stop (not
// null), the cut ends before its next ear (or within a few thousand of the
// Delaunay flips) once *stop is true, with whole false and the triangles
// appended so far a part of the cut: the caller drops them.
robust_outcome robust_cut(const Vector* pts, int n, const int* hole_start, int holes, bool delaunay, bool fan,
                          std::vector<int>* tri, const std::atomic<bool>* stop = nullptr);

// The same on a polygon already in its plane (plane_projection.h), which is
// mirrored in place where its outline turns clockwise.
robust_outcome robust_cut_in_plane(geom::plane_point* plane, int n, const int* hole_start, int holes,
                                   bool delaunay, bool fan, std::vector<int>* tri,
                                   const std::atomic<bool>* stop = nullptr);
