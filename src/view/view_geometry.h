#pragma once

#include "view/triangle_text.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The views and the picture's frame. The coordinates are taken as OBJ
// models are made: y up, and +z toward the viewer who faces the model's
// front, so the face at the largest z is the front and x runs to the right
// along it (a right-handed frame).
//
// iso, the default, sees the model from the corner of +x, +y and +z,
// looking down at it (the isometric angles: each axis at the same slant to
// the picture). The others look straight along an axis, each turned from
// the front view as a person walking round the model, or looking down or up
// at it, would see it, so that no view shows the model mirrored:
//   front   from +z: x to the right, y up
//   back    from -z: x to the left, y up
//   left    from -x: z to the right (the front on the right), y up
//   right   from +x: z to the left (the front on the left), y up
//   top     from +y: x to the right, z down (the front at the bottom)
//   bottom  from -y: x to the right, z up (the front at the top)
enum class view_side : std::uint8_t { iso, front, back, left, right, top, bottom };

// The view of that name (as above, in lower case); false when none is.
bool view_side_named(std::string_view name, view_side* side);

// The model's part of the picture, in pixels.
constexpr double model_left = 20;
constexpr double model_top = 20;
constexpr double model_width = 760;
constexpr double model_height = 560;

// The picture coordinates of the view: sx to the right, sy up, and depth
// toward the viewer (larger is nearer).
void project_point(view_side side, const float* xyz, double* sx, double* sy, double* depth);

// Maps the view's coordinates into the model's part of the picture, scaled
// to fit and centred.
struct view_frame {
    view_side side;
    double scale;   // pixels per model unit
    double mid_x;   // the middle of the model's extent in the view
    double mid_y;
};

view_frame fit_frame(const std::vector<view_triangle>& triangles, view_side side);

// The picture coordinates (y down) of the triangle's corners.
void place_triangle(const view_frame* f, const view_triangle* t, double* px, double* py);

// The depth of each corner.
void corner_depths(const view_frame* f, const view_triangle* t, double* depth);

// The sum of the corners' depths: the painter's order draws smaller first.
double triangle_depth(const view_frame* f, const view_triangle* t);

// False when the triangle has no area (its corners on a line, or less),
// for which there is no normal to light.
bool triangle_has_area(const view_triangle* t);

// How much of its group's colour a triangle shows in the view, from 0.45
// (turned away from the light) to 1 (facing it). The light
// comes from the viewer's side, from above and a little from the left,
// whatever the view, so the faces the viewer sees are lit and a curved
// surface darkens toward its outline. Triangle files do not keep one
// winding, so the side seen is the side lit. A triangle without area is
// drawn as its edges and takes 1.
double triangle_shade(view_side side, const view_triangle* t);
