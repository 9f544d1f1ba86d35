#pragma once

#include "view/triangle_text.h"

#include <vector>

// The fixed view and the picture's frame. The model is seen from the corner
// of +x, +y and -z, looking down at it: y is up, and the coordinates are
// taken with z running away from the viewer, so the face at the smallest z
// is the front and x runs to the right along it (the isometric angles:
// each axis at the same slant to the picture).

// The model's part of the picture, in pixels.
constexpr double model_left = 20;
constexpr double model_top = 20;
constexpr double model_width = 760;
constexpr double model_height = 560;

// The picture coordinates of the view: sx to the right, sy up, and depth
// toward the viewer (larger is nearer).
void project_point(const float* xyz, double* sx, double* sy, double* depth);

// Maps the view's coordinates into the model's part of the picture, scaled
// to fit and centred.
struct view_frame {
    double scale;   // pixels per model unit
    double mid_x;   // the middle of the model's extent in the view
    double mid_y;
};

view_frame fit_frame(const std::vector<view_triangle>& triangles);

// The picture coordinates (y down) of the triangle's corners.
void place_triangle(const view_frame* f, const view_triangle* t, double* px, double* py);

// The depth of each corner.
void corner_depths(const view_triangle* t, double* depth);

// The sum of the corners' depths: the painter's order draws smaller first.
double triangle_depth(const view_triangle* t);

// How much of its group's colour a triangle shows, from 0.45 facing away
// from the light to 1 facing it. Either side of a triangle can face the
// viewer, since triangle files do not keep one winding, so both sides are
// lit alike. False when the triangle has no area (its corners on a line, or
// less), for which there is no normal to light.
bool triangle_shade(const view_triangle* t, double* shade);
