#pragma once

#include "geometry/plane_projection.h"

#include <atomic>
#include <cstddef>
#include <vector>

// A valid triangulation in the plane made constrained Delaunay: every inner
// edge (one two triangles share, in opposite directions) whose opposite
// corner lies strictly inside the other triangle's circumcircle is flipped,
// by exact predicates, until none is left. The edges that only one triangle
// has (the outline's and the holes') are never flipped. Each flip keeps
// both triangles turning counter-clockwise; a flip the exact orientation
// does not allow is not made.

namespace geom {

// The triangles (*tri)[3 * k ...] from the entry `first` on, corner numbers
// into pts, each counter-clockwise in the plane. With stop (not null), the
// flips end part way once *stop is true, the triangulation valid but not
// yet Delaunay; the flag is read once every few thousand edges, the flips
// being a small part of the cut's time.
void flip_to_delaunay(const plane_point* pts, std::vector<int>* tri, std::size_t first,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace geom
