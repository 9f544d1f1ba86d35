#include "view/overlap_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>

namespace {

struct placed {
    double x[3], y[3];
    double depth[3];
    double x_lo, x_hi, y_lo, y_hi;
    double area2;  // twice the signed area in the picture; 0: seen edge on, or no area
};

struct point {
    double x, y;
};

double cross(point o, point a, point b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A convex polygon: a triangle cut by three lines has at most six corners.
// Rounding can make corners near a line fall on alternate sides of it, and
// each change of side adds a corner: at most half as many again as a cut
// polygon had, 3, 4, 6 and then 9 corners.
struct small_polygon {
    point p[12];
    int n;
};

// The part of the polygon on the inner side of the edge a-b of a triangle
// whose corners turn the way `turn` says (+1 or -1).
void clip(const small_polygon* in, point a, point b, double turn, small_polygon* out)
{
    out->n = 0;
    for (int i = 0; i < in->n; ++i) {
        point p = in->p[i], q = in->p[(i + 1) % in->n];
        double dp = cross(a, b, p) * turn, dq = cross(a, b, q) * turn;
        if (dp >= 0)
            out->p[out->n++] = p;
        if ((dp >= 0) != (dq >= 0)) {
            double t = dp / (dp - dq);
            out->p[out->n++] = point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
        }
    }
}

// A point well inside the overlap of two triangles: the centre of the
// overlap's area. False when they overlap in less than a hundredth of a
// square pixel, as triangles that only share an edge do.
bool overlap_centre(const placed& a, const placed& b, point* centre)
{
    small_polygon poly{{{a.x[0], a.y[0]}, {a.x[1], a.y[1]}, {a.x[2], a.y[2]}}, 3};
    double turn = b.area2 > 0 ? 1 : -1;
    for (int e = 0; e < 3 && poly.n > 0; ++e) {
        small_polygon cut;
        clip(&poly, point{b.x[e], b.y[e]}, point{b.x[(e + 1) % 3], b.y[(e + 1) % 3]}, turn, &cut);
        poly = cut;
    }
    if (poly.n < 3)
        return false;
    double area2 = 0, cx = 0, cy = 0;
    for (int i = 0; i < poly.n; ++i) {
        point p = poly.p[i], q = poly.p[(i + 1) % poly.n];
        double w = p.x * q.y - q.x * p.y;
        area2 += w;
        cx += (p.x + q.x) * w;
        cy += (p.y + q.y) * w;
    }
    if (!(std::fabs(area2) > 0.02))
        return false;
    centre->x = cx / (3 * area2);
    centre->y = cy / (3 * area2);
    return true;
}

// The depth of the triangle's plane under a point of the picture.
double depth_at(const placed& t, point p)
{
    point a{t.x[0], t.y[0]}, b{t.x[1], t.y[1]}, c{t.x[2], t.y[2]};
    double wa = cross(p, b, c) / t.area2;
    double wb = cross(a, p, c) / t.area2;
    double wc = 1 - wa - wb;
    return wa * t.depth[0] + wb * t.depth[1] + wc * t.depth[2];
}

}  // namespace

void order_by_overlap(std::vector<view_shape>* shapes, const view_model* m, const view_frame* f)
{
    const std::size_t n = shapes->size();
    std::vector<placed> at(n);
    double depth_lo = INFINITY, depth_hi = -INFINITY, depth_abs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const view_triangle* t = &m->triangles[(*shapes)[i].triangle];
        placed& p = at[i];
        place_triangle(f, t, p.x, p.y);
        corner_depths(f, t, p.depth);
        p.x_lo = std::min({p.x[0], p.x[1], p.x[2]});
        p.x_hi = std::max({p.x[0], p.x[1], p.x[2]});
        p.y_lo = std::min({p.y[0], p.y[1], p.y[2]});
        p.y_hi = std::max({p.y[0], p.y[1], p.y[2]});
        p.area2 = (*shapes)[i].kind == view_shape_kind::triangle
                      ? cross(point{p.x[0], p.y[0]}, point{p.x[1], p.y[1]}, point{p.x[2], p.y[2]})
                      : 0;
        for (double d : p.depth) {
            depth_lo = std::min(depth_lo, d);
            depth_hi = std::max(depth_hi, d);
            depth_abs = std::max(depth_abs, std::fabs(d));
        }
    }
    // Depths closer than the input's own rounding are the same depth: two
    // triangles in one plane keep the file's order.
    const double same = 0x1p-20 * ((depth_hi - depth_lo) + depth_abs);

    // later[i]: the shapes that must be drawn after shape i.
    std::vector<std::vector<std::uint32_t>> later(n);
    std::vector<std::uint32_t> waiting(n, 0);  // shapes still to be drawn before it
    std::vector<std::uint32_t> by_left(n);
    for (std::uint32_t i = 0; i < n; ++i)
        by_left[i] = i;
    std::sort(by_left.begin(), by_left.end(),
              [&at](std::uint32_t a, std::uint32_t b) { return at[a].x_lo < at[b].x_lo; });
    for (std::size_t ii = 0; ii < n; ++ii) {
        std::uint32_t i = by_left[ii];
        if (std::fabs(at[i].area2) < 1e-9)
            continue;
        for (std::size_t jj = ii + 1; jj < n && at[by_left[jj]].x_lo < at[i].x_hi; ++jj) {
            std::uint32_t j = by_left[jj];
            if (std::fabs(at[j].area2) < 1e-9 || at[j].y_lo >= at[i].y_hi || at[i].y_lo >= at[j].y_hi)
                continue;
            point c;
            if (!overlap_centre(at[i], at[j], &c))
                continue;
            double di = depth_at(at[i], c), dj = depth_at(at[j], c);
            if (di > dj + same) {
                later[j].push_back(i);
                ++waiting[i];
            } else if (dj > di + same) {
                later[i].push_back(j);
                ++waiting[j];
            }
        }
    }

    // Drawn in the order by centres wherever the overlaps leave a choice; in
    // a ring, the first of it by centres goes first.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> ready;
    for (std::uint32_t i = 0; i < n; ++i)
        if (waiting[i] == 0)
            ready.push(i);
    std::vector<view_shape> ordered;
    ordered.reserve(n);
    std::vector<bool> done(n, false);
    std::size_t first_left = 0;
    while (ordered.size() < n) {
        if (ready.empty()) {
            while (done[first_left])
                ++first_left;
            waiting[first_left] = 0;
            ready.push(static_cast<std::uint32_t>(first_left));
        }
        std::uint32_t i = ready.top();
        ready.pop();
        if (done[i])
            continue;
        done[i] = true;
        ordered.push_back((*shapes)[i]);
        for (std::uint32_t j : later[i])
            if (!done[j] && --waiting[j] == 0)
                ready.push(j);
    }
    *shapes = std::move(ordered);
}
