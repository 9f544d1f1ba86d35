#pragma once

#include "view/triangle_text.h"
#include "view/view_geometry.h"
#include "view/view_picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The depth of a triangle's centre orders far from near well enough for
// small triangles, but not for large ones side by side: a floor and a wall
// meeting at a corner can have centres at the same depth, and then the
// floor may be drawn over the wall; and where a fine mesh folds over
// itself, centres alone give saw-tooth seams. So every two triangles that
// overlap in the picture are compared where they overlap, and the nearer
// there is drawn later; the order by centres decides everything else, and
// breaks the ties of triangles that cross or overlap in a ring (no order of
// whole triangles can draw those right).
//
// Triangles near one another are found through a grid of buckets over the
// picture, so the work grows with the pairs whose bounding boxes meet, not
// with the square of the triangles: a fine mesh of 200,000 triangles has
// about 2.7 million such pairs, a second or so of work. Past
// view_overlap_pair_limit of them (tens of thousands of large triangles
// piled on one another), or ten times as many pairs sharing buckets, the
// order stays by centres alone, so the time stays bounded.

constexpr std::uint64_t view_overlap_pair_limit = 4000000;

// Reorders shapes (in the order by centres) as above; cells and edges are
// not compared and keep their places in the order by centres. False, with
// the shapes as they were, when the pairs to compare pass pair_limit.
bool order_by_overlap(std::vector<view_shape>* shapes, const view_model* m, const view_frame* f,
                      std::uint64_t pair_limit);
