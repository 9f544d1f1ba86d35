#pragma once

#include "geometry/ear_ring.h"

#include <vector>

// Holes joined to the outline, so that one ring holds the polygon: each
// hole, in order of its leftmost corner, by a bridge from that corner to a
// corner of the ring built so far that it sees, checked exactly against
// every edge of the ring and of the holes still to come.

namespace geom {

// The ring of the outline starts at node `outer`; hole k's ring at
// holes[k] (already turning the other way). Returns the node the joined
// ring may start from; the holes that no bridge could join are in *apart.
int join_holes(ear_ring* r, int outer, const std::vector<int>& holes, std::vector<int>* apart);

}  // namespace geom
