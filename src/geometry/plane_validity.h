#pragma once

#include "geometry/plane_projection.h"

#include <cstddef>

// What makes a cut of a polygon a valid triangulation, asked exactly in its
// plane. The cuts judged here are ear cuts, whose triangles, when they use
// the polygon up, always share their inner edges in pairs running opposite
// ways; so a cut of a simple polygon into n - 2 triangles is valid exactly
// when every triangle turns strictly as the outline does (the triangles
// then cover each point inside once and nothing outside).

namespace geom {

// The orientation of the ring pts[0, n) (+1 counter-clockwise, -1
// clockwise) when it is simple; 0 when it is not: two corners at one point,
// two edges meeting but neighbours at their shared corner, or neighbours
// running back along each other. Asks about every pair of edges that could
// meet: meant for small polygons.
int simple_ring_orientation(const plane_point* pts, int n);

// Whether each of the triangles tri[0, 3 * count) (corner numbers into pts)
// turns strictly the way `turning` (+1 or -1) says.
bool triangles_turn(const plane_point* pts, const int* tri, std::size_t count, int turning);

}  // namespace geom
