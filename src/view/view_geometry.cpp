#include "view/view_geometry.h"

#include "geometry/ieee_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// The isometric view's axes in model coordinates: right (1, 0, -1)/sqrt 2,
// up (-1, 2, -1)/sqrt 6, toward the viewer (1, 1, 1)/sqrt 3. Square roots
// and quotients are exact to the last bit on every platform, so every
// platform places every corner alike.
struct view_axes {
    double r2;  // 1/sqrt 2
    double r6;  // 1/sqrt 6
    double r3;  // 1/sqrt 3
    double light[3];  // unit vector toward the light, in the view's own axes
};

const view_axes& axes()
{
    static const view_axes a = [] {
        view_axes v{};
        v.r2 = 1 / std::sqrt(2.0);
        v.r6 = 1 / std::sqrt(6.0);
        v.r3 = 1 / std::sqrt(3.0);
        // Over the viewer's shoulder: mostly from the viewer, so what faces
        // the viewer is lit, and from above and the left, so that the three
        // faces of a box the isometric view shows get three shades (about
        // 0.95 the top, 0.69 the front, 0.48 the right-hand side).
        const double l[3] = {-1, 2, 3};
        double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        for (int i = 0; i < 3; ++i)
            v.light[i] = l[i] / len;
        return v;
    }();
    return a;
}

struct view_name {
    std::string_view name;
    view_side side;
};

constexpr view_name view_names[] = {
    {"iso", view_side::iso},   {"front", view_side::front}, {"back", view_side::back},
    {"left", view_side::left}, {"right", view_side::right}, {"top", view_side::top},
    {"bottom", view_side::bottom},
};

}  // namespace

bool view_side_named(std::string_view name, view_side* side)
{
    for (const view_name& v : view_names) {
        if (v.name == name) {
            *side = v.side;
            return true;
        }
    }
    return false;
}

void project_point(view_side side, const float* xyz, double* sx, double* sy, double* depth)
{
    double x = xyz[0], y = xyz[1], z = xyz[2];
    // Along an axis each is a coordinate as it is, or negated: exact.
    switch (side) {
    case view_side::iso:
        break;
    case view_side::front:
        *sx = x;
        *sy = y;
        *depth = z;
        return;
    case view_side::back:
        *sx = -x;
        *sy = y;
        *depth = -z;
        return;
    case view_side::left:
        *sx = z;
        *sy = y;
        *depth = -x;
        return;
    case view_side::right:
        *sx = -z;
        *sy = y;
        *depth = x;
        return;
    case view_side::top:
        *sx = x;
        *sy = -z;
        *depth = y;
        return;
    case view_side::bottom:
        *sx = x;
        *sy = z;
        *depth = -y;
        return;
    }
    const view_axes& a = axes();
    *sx = (x - z) * a.r2;
    *sy = (2 * y - x - z) * a.r6;
    *depth = (x + y + z) * a.r3;
}

view_frame fit_frame(const std::vector<view_triangle>& triangles, view_side side)
{
    view_frame f{side, 1, 0, 0};
    if (triangles.empty())
        return f;
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const view_triangle& t : triangles) {
        for (int c = 0; c < 3; ++c) {
            double sx, sy, depth;
            project_point(side, t.corner + 3 * c, &sx, &sy, &depth);
            min_x = std::min(min_x, sx);
            max_x = std::max(max_x, sx);
            min_y = std::min(min_y, sy);
            max_y = std::max(max_y, sy);
        }
    }
    double wide = max_x - min_x, high = max_y - min_y;
    if (wide > 0 && high > 0)
        f.scale = std::min(model_width / wide, model_height / high);
    else if (wide > 0)
        f.scale = model_width / wide;
    else if (high > 0)
        f.scale = model_height / high;
    // Halves first: the sum of two extremes could pass the largest double.
    f.mid_x = min_x / 2 + max_x / 2;
    f.mid_y = min_y / 2 + max_y / 2;
    return f;
}

void place_triangle(const view_frame* f, const view_triangle* t, double* px, double* py)
{
    for (int c = 0; c < 3; ++c) {
        double sx, sy, depth;
        project_point(f->side, t->corner + 3 * c, &sx, &sy, &depth);
        px[c] = model_left + model_width / 2 + (sx - f->mid_x) * f->scale;
        py[c] = model_top + model_height / 2 - (sy - f->mid_y) * f->scale;
    }
}

void corner_depths(const view_frame* f, const view_triangle* t, double* depth)
{
    for (int c = 0; c < 3; ++c) {
        double sx, sy;
        project_point(f->side, t->corner + 3 * c, &sx, &sy, &depth[c]);
    }
}

double triangle_depth(const view_frame* f, const view_triangle* t)
{
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        double sx, sy, depth;
        project_point(f->side, t->corner + 3 * c, &sx, &sy, &depth);
        sum += depth;
    }
    return sum;
}

bool triangle_has_area(const view_triangle* t)
{
    const float* p = t->corner;
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = static_cast<double>(p[3 + i]) - p[i];
        e2[i] = static_cast<double>(p[6 + i]) - p[i];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double n_len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double e1_len = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    double e2_len = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    // n_len / (e1_len * e2_len) is the sine of the first corner's angle.
    // Corners on a line as written come out of their decimal text a float's
    // rounding (2^-24) off it, which leaves a sine of that order and a normal
    // pointing anywhere; a margin above it takes them as what they are.
    return n_len > 0x1p-20 * e1_len * e2_len;
}

double triangle_shade(view_side side, const view_triangle* t)
{
    if (!triangle_has_area(t))
        return 1;
    // The normal in the view's axes (right, up, toward the viewer), where
    // the light is fixed.
    double v[3][3];
    for (int c = 0; c < 3; ++c)
        project_point(side, t->corner + 3 * c, &v[c][0], &v[c][1], &v[c][2]);
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = v[1][i] - v[0][i];
        e2[i] = v[2][i] - v[0][i];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double n_len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(n_len > 0) || !geom::is_finite(n_len))
        return 1;
    // The side the viewer sees is the one turned toward it.
    double turn = n[2] < 0 ? -1 : 1;
    const double* l = axes().light;
    double facing = turn * (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / n_len;
    return 0.45 + 0.55 * std::min(std::max(facing, 0.0), 1.0);
}
