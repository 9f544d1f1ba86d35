#pragma once

#include "view/triangle_text.h"
#include "view/view_geometry.h"
#include "view/view_picture.h"

#include <cstddef>
#include <vector>

// The depth of a triangle's centre orders far from near well enough for
// small triangles, but not for large ones side by side: a floor and a wall
// meeting at a corner can have centres at the same depth, and then the
// floor may be drawn over the wall. So for pictures of up to
// view_overlap_limit triangles, every two triangles that overlap in the
// picture are compared where they overlap, and the nearer there is drawn
// later; the order by centres decides everything else, and breaks the ties
// of triangles that cross or overlap in a ring.

constexpr std::size_t view_overlap_limit = 4000;

// Reorders shapes (triangles and edges, in the order by centres) as above.
void order_by_overlap(std::vector<view_shape>* shapes, const view_model* m, const view_frame* f);
