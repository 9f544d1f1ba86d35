#pragma once

// The corners of a polygon in a uniform grid, so that the corner test of a
// candidate ear looks only at the corners near its triangle. The grid lies on
// the two axes along which the corners spread the most (the polygon's plane,
// or near it); a corner's cell is its position on those two axes.
//
// What a query must give: every corner that the far test (inside_filter.h)
// would not prove outside the triangle. A corner outside the query's
// rectangle differs from the ball's centre m by more than the query radius
// rho on one of the two axes, so its distance D from m exceeds rho. With rho
// at least 1.01 sqrt(max(far_ratio2 R^2, far_min_dist2)), the double D^2 that
// is_far forms (relative error near 1e-15) is above both of its limits, and
// is_far answers "far": the corner is outside, with no angle computed.
// The cell of a coordinate is floor((x - low) * inverse), clamped: every step
// rounds monotonically, so a corner between the rectangle's two ends (as
// doubles) falls in a cell between their cells; the ends themselves are the
// centre moved by rho plus a few units in the last place of the centre, so
// that their own rounding cannot bring them nearer than rho.
//
// Only built where every coordinate passed far_test_range (the far test's
// condition); a cut corner leaves its cell.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/inside_filter.h"
#include "geometry/vector.h"

namespace geom {

struct corner_grid {
    int axis_u, axis_w;             // the two axes, 0 to 2 for x, y, z
    double low_u, low_w;            // the corners' least coordinates on them
    double inverse_u, inverse_w;    // cells per unit of length
    int cells_u, cells_w;
    std::vector<int> start;         // each cell's first place in entry
    std::vector<int> count;         // how many corners the cell still holds
    std::vector<int> entry;         // the corners, cell after cell
    std::vector<int> place;         // where each corner stands in entry
    std::vector<int> cell;          // each corner's cell
};

inline double grid_coordinate(const Vector* v, int axis) {
    return axis == 0 ? v->x : axis == 1 ? v->y : v->z;
}

inline int grid_cell_on(double x, double low, double inverse, int cells) {
    const double t = std::floor((x - low) * inverse);
    if (!(t > 0.0)) return 0;
    if (t >= cells - 1) return cells - 1;
    return static_cast<int>(t);
}

// The grid of the n corners pts[0, n), about one corner per cell.
inline void grid_build(corner_grid* g, const Vector* pts, int n) {
    double lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        lo[k] = grid_coordinate(&pts[0], k);
        hi[k] = lo[k];
    }
    for (int i = 1; i < n; i++)
        for (int k = 0; k < 3; k++) {
            const double x = grid_coordinate(&pts[i], k);
            if (x < lo[k]) lo[k] = x;
            if (x > hi[k]) hi[k] = x;
        }
    // The two widest axes.
    int small = 0;
    for (int k = 1; k < 3; k++)
        if (hi[k] - lo[k] < hi[small] - lo[small]) small = k;
    g->axis_u = small == 0 ? 1 : 0;
    g->axis_w = small == 2 ? 1 : 2;
    const double eu = hi[g->axis_u] - lo[g->axis_u], ew = hi[g->axis_w] - lo[g->axis_w];
    g->low_u = lo[g->axis_u];
    g->low_w = lo[g->axis_w];
    // Cells in proportion to the spreads, about n of them; an axis without
    // spread has one.
    double cu = 1.0, cw = 1.0;
    if (eu > 0.0 && ew > 0.0) {
        cu = std::sqrt(n * eu / ew);
        cw = std::sqrt(n * ew / eu);
    } else if (eu > 0.0) {
        cu = n;
    } else if (ew > 0.0) {
        cw = n;
    }
    const double most = 4.0 * n + 4.0;
    g->cells_u = static_cast<int>(cu < 1.0 ? 1.0 : cu > most ? most : std::ceil(cu));
    g->cells_w = static_cast<int>(cw < 1.0 ? 1.0 : cw > most ? most : std::ceil(cw));
    if (static_cast<double>(g->cells_u) * g->cells_w > most) {  // a very long thin spread
        if (g->cells_u > g->cells_w)
            g->cells_u = static_cast<int>(most / g->cells_w);
        else
            g->cells_w = static_cast<int>(most / g->cells_u);
    }
    g->inverse_u = eu > 0.0 ? g->cells_u / eu : 0.0;
    g->inverse_w = ew > 0.0 ? g->cells_w / ew : 0.0;
    const int cells = g->cells_u * g->cells_w;
    g->start.assign(cells + 1, 0);
    g->count.assign(cells, 0);
    g->cell.resize(n);
    g->place.resize(n);
    g->entry.resize(n);
    for (int i = 0; i < n; i++) {
        const int cu_i = grid_cell_on(grid_coordinate(&pts[i], g->axis_u), g->low_u, g->inverse_u, g->cells_u);
        const int cw_i = grid_cell_on(grid_coordinate(&pts[i], g->axis_w), g->low_w, g->inverse_w, g->cells_w);
        g->cell[i] = cw_i * g->cells_u + cu_i;
        g->count[g->cell[i]]++;
    }
    for (int c = 0; c < cells; c++) g->start[c + 1] = g->start[c] + g->count[c];
    std::vector<int> fill(g->start.begin(), g->start.end() - 1);
    for (int i = 0; i < n; i++) {
        g->place[i] = fill[g->cell[i]]++;
        g->entry[g->place[i]] = i;
    }
}

// Corner i leaves the grid: the last corner of its cell takes its place.
inline void grid_remove(corner_grid* g, int i) {
    const int c = g->cell[i];
    const int last = g->start[c] + --g->count[c];
    const int moved = g->entry[last];
    g->entry[g->place[i]] = moved;
    g->place[moved] = g->place[i];
    g->entry[last] = i;
    g->place[i] = last;
}

// The rectangle of cells a query of radius rho about the centre (mu, mw)
// covers: [*u0, *u1] x [*w0, *w1].
struct grid_range {
    int u0, u1, w0, w1;
};

inline grid_range grid_query(const corner_grid* g, double mu, double mw, double rho) {
    // A few units in the last place of the centre, so that the rounded ends
    // are at least rho away from it.
    const double su = rho + 0x1p-48 * (std::fabs(mu) + rho);
    const double sw = rho + 0x1p-48 * (std::fabs(mw) + rho);
    return {grid_cell_on(mu - su, g->low_u, g->inverse_u, g->cells_u),
            grid_cell_on(mu + su, g->low_u, g->inverse_u, g->cells_u),
            grid_cell_on(mw - sw, g->low_w, g->inverse_w, g->cells_w),
            grid_cell_on(mw + sw, g->low_w, g->inverse_w, g->cells_w)};
}

// The query radius for the far ball f: the far test's own distance with one
// percent to spare.
inline double grid_radius(const far_sphere* f) {
    const double limit2 = f->limit2 > far_min_dist2 ? f->limit2 : far_min_dist2;
    return 1.01 * std::sqrt(limit2);
}

// A second bound on where a corner can be inside a triangle, for the long
// thin triangles whose far ball holds most of the polygon: only near the
// triangle itself.
//
// Why. Let o_i = p - t_i be the offsets of the corner p from the triangle's
// corners as the exact rules form them (in float, each within k |p - t_i| of
// the true offset, k = 2^-24), and T' the triangle p - o_i they describe,
// whose corners are within e = k M of the t_i (M the largest |p - t_i|).
// Seen from p, edge i's exact term differs from theta_i n_i (the angle the
// edge of T' subtends, times the unit normal of the plane through p and
// that edge) by at most 1.2e-3 (inside_filter.cpp and the far test in
// inside_filter.h: the angle within 5.6e-4, the direction within 4e-7, and
// at most 1.2e-3 in all when the cross product is below 1e-30; when its
// reciprocal overflows, the far test's argument gives a NaN and the answer
// 0, with every coordinate at most 1e14 and every offset longer than 3e-6).
// The sum of theta_i n_i is the integral of x cross dx round the triangle's
// image x on the unit sphere about p, twice its vector area; that is no
// longer than the area of any surface it bounds, such as the image itself,
// whose area is T's solid angle Omega. And Omega <= area(T') / D'^2, D' the
// distance from p to T' (every element of the triangle is at least D' away).
// So the exact length is at most (2 Omega + 0.0036) (1 + 3e-6), below pi when
// Omega <= 1.5683.
//
// area(T') <= A + e (|e1| + |e2|) + 2 e^2 (A = area(T), e1 and e2 two of its
// edges), and D' >= D - e with M <= D + s (D the distance from p to T, s its
// longest edge). A corner beyond r of the triangle's extent on one of the
// grid's axes has D > r, and for D >= r the bound
//   (A + k (D + s) 2 s + 2 k^2 (D + s)^2) / (D - k (D + s))^2
// only falls as D grows (each part of it does), so it holds for every such
// corner once it holds at D = r. r is taken as the largest of sqrt(A / 1.5),
// 2.3e-3 s and 1e-5 (which keeps every offset longer than 3e-6), and the
// bound is checked at r in double with a tenth of a percent to spare; A and
// s come from double differences of the corners, within 1e-15 s^2.
struct triangle_reach {
    double lo_u, hi_u, lo_w, hi_w;  // the triangle's extent on the grid's axes, widened by r
};

// False where the bound does not hold at the r chosen (then only the far
// ball limits the query).
inline bool triangle_reach_of(const corner_grid* g, const Vector* tri, triangle_reach* out) {
    const double ax = tri[0].x, ay = tri[0].y, az = tri[0].z;
    const double e1x = tri[1].x - ax, e1y = tri[1].y - ay, e1z = tri[1].z - az;
    const double e2x = tri[2].x - ax, e2y = tri[2].y - ay, e2z = tri[2].z - az;
    const double e3x = tri[2].x - tri[1].x, e3y = tri[2].y - tri[1].y, e3z = tri[2].z - tri[1].z;
    const double l1 = std::sqrt(product(e1x, e1x) + product(e1y, e1y) + product(e1z, e1z));
    const double l2 = std::sqrt(product(e2x, e2x) + product(e2y, e2y) + product(e2z, e2z));
    const double l3 = std::sqrt(product(e3x, e3x) + product(e3y, e3y) + product(e3z, e3z));
    const double s = std::max(l1, std::max(l2, l3)) * (1.0 + 1e-15);
    const double cx = product(e1y, e2z) - product(e1z, e2y);
    const double cy = product(e1z, e2x) - product(e1x, e2z);
    const double cz = product(e1x, e2y) - product(e1y, e2x);
    const double area = 0.5 * std::sqrt(product(cx, cx) + product(cy, cy) + product(cz, cz)) + 1e-15 * s * s;
    const double k = 0x1p-24;
    const double r = std::max(std::sqrt(area / 1.5), std::max(2.3e-3 * s, 1e-5));
    const double e = k * (r + s);
    const double near = r - e;
    if (!(near > 0.0)) return false;
    const double bound = (area + e * 2.0 * s + 2.0 * e * e) / (near * near);
    if (!(bound * 1.001 <= 1.5683)) return false;
    double lo[2], hi[2];
    const int axes[2] = {g->axis_u, g->axis_w};
    for (int a = 0; a < 2; a++) {
        lo[a] = hi[a] = grid_coordinate(&tri[0], axes[a]);
        for (int i = 1; i < 3; i++) {
            const double x = grid_coordinate(&tri[i], axes[a]);
            lo[a] = std::min(lo[a], x);
            hi[a] = std::max(hi[a], x);
        }
        // r and a few units in the last place more, so that the rounded
        // ends are at least r away from the extent.
        lo[a] -= r + 0x1p-48 * (std::fabs(lo[a]) + r);
        hi[a] += r + 0x1p-48 * (std::fabs(hi[a]) + r);
    }
    *out = triangle_reach{lo[0], hi[0], lo[1], hi[1]};
    return true;
}

// The query narrowed to the triangle's reach.
inline grid_range grid_narrow(const corner_grid* g, grid_range q, const triangle_reach* t) {
    q.u0 = std::max(q.u0, grid_cell_on(t->lo_u, g->low_u, g->inverse_u, g->cells_u));
    q.u1 = std::min(q.u1, grid_cell_on(t->hi_u, g->low_u, g->inverse_u, g->cells_u));
    q.w0 = std::max(q.w0, grid_cell_on(t->lo_w, g->low_w, g->inverse_w, g->cells_w));
    q.w1 = std::min(q.w1, grid_cell_on(t->hi_w, g->low_w, g->inverse_w, g->cells_w));
    return q;
}

}  // namespace geom
