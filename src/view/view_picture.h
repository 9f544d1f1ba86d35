#pragma once

#include "view/triangle_text.h"
#include "view/view_geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the picture draws, back to front.
//
// Up to a limit every triangle is drawn, in the painter's order: farthest
// first, by the depth of its centre, later lines of the file on top of
// earlier ones at the same depth, refined where triangles overlap
// (overlap_order.h). Past the limit the picture would grow with
// the file, so it keeps only what a reader can see: on a grid of sample
// points, one per pixel at first, only the triangle on top at each point
// counts. A triangle smaller than a grid cell stands for the cell of its
// centre and is drawn as that cell's square, when nothing nearer covers the
// cell's point; so small triangles merge, one per cell. A triangle on top at
// no point, hidden or merged, is not drawn. When even
// that comes to more shapes than the limit, the grid spacing doubles. So
// the picture holds at most the limit's number of shapes, whatever the file.
//
// Edges help where triangles are large enough to show a cut between them;
// on a fine mesh they would only darken it. So they are drawn when the
// median triangle covers view_edge_area square pixels or more, and never
// for a picture past the limit.

constexpr std::size_t view_triangle_limit = 200000;
constexpr double view_edge_area = 60;

enum class view_shape_kind : std::uint8_t {
    triangle,  // a filled triangle
    edges,     // a triangle without area: its edges only
    cell,      // a grid cell where a triangle smaller than the cell is on top
};

struct view_shape {
    double depth;
    std::uint32_t triangle;  // its place in view_model::triangles
    std::uint32_t sample;    // a cell: its sample point, row * columns + column
    view_shape_kind kind;
};

struct view_picture {
    view_frame frame;
    std::vector<view_shape> shapes;  // in drawing order
    long long without_area;  // triangles without area in the model
    std::size_t limit;       // the most triangles drawn in full
    bool thinned;            // past the limit: only what shows at a sample point
    int spacing;             // thinned: pixels between sample points
    int columns;             // thinned: sample points in a row
    long long drawn;         // triangles with a shape
    long long cells;         // shapes that are cells
    bool edges;              // the triangles' edges are drawn
    bool by_centres;         // too many overlaps to compare: ordered by centres alone
};

// limit: the most triangles drawn in full (view_triangle_limit; tests and
// fuzzing pass less). At least 1. side: the view the model is seen from.
void build_picture(view_picture* p, const view_model* m, std::size_t limit, view_side side);

// The corner of a cell's square and its side, in picture coordinates.
void cell_square(const view_picture* p, std::uint32_t sample, double* x, double* y, double* side);
