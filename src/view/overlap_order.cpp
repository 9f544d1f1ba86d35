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

// Buckets over the model's part of the picture, each shape listed in every
// bucket its bounding box meets.
struct bucket_grid {
    double size;  // a bucket's side, in pixels
    int columns;
    int rows;
    std::vector<std::uint32_t> first;  // rows * columns + 1: where each bucket's list starts
    std::vector<std::uint32_t> shape;  // the lists, one after another
};

// The bucket range [lo, hi] a coordinate range meets along one side.
void bucket_span(double lo, double hi, double origin, double size, int count, int* first, int* last)
{
    double a = std::floor((lo - origin) / size), b = std::floor((hi - origin) / size);
    double top = static_cast<double>(count - 1);
    // Written so that even a value that is not a number lands in range.
    *first = static_cast<int>(a > 0 ? std::min(a, top) : 0);
    *last = static_cast<int>(b > 0 ? std::min(b, top) : 0);
}

void grid_shape(bucket_grid* g, double size)
{
    g->size = size;
    g->columns = static_cast<int>(std::ceil(model_width / size));
    g->rows = static_cast<int>(std::ceil(model_height / size));
}

// How many entries the shapes take in buckets of this size.
std::uint64_t grid_entries(const std::vector<placed>& at, const std::vector<std::uint32_t>& compared, double size)
{
    bucket_grid g;
    grid_shape(&g, size);
    std::uint64_t entries = 0;
    for (std::uint32_t i : compared) {
        int c0, c1, r0, r1;
        bucket_span(at[i].x_lo, at[i].x_hi, model_left, size, g.columns, &c0, &c1);
        bucket_span(at[i].y_lo, at[i].y_hi, model_top, size, g.rows, &r0, &r1);
        entries += static_cast<std::uint64_t>(c1 - c0 + 1) * static_cast<std::uint64_t>(r1 - r0 + 1);
    }
    return entries;
}

void grid_fill(bucket_grid* g, const std::vector<placed>& at, const std::vector<std::uint32_t>& compared)
{
    const std::size_t buckets = static_cast<std::size_t>(g->rows) * g->columns;
    g->first.assign(buckets + 1, 0);
    auto each_bucket = [&](std::uint32_t i, auto&& visit) {
        int c0, c1, r0, r1;
        bucket_span(at[i].x_lo, at[i].x_hi, model_left, g->size, g->columns, &c0, &c1);
        bucket_span(at[i].y_lo, at[i].y_hi, model_top, g->size, g->rows, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(static_cast<std::size_t>(r) * g->columns + c);
    };
    for (std::uint32_t i : compared)
        each_bucket(i, [&](std::size_t b) { ++g->first[b + 1]; });
    for (std::size_t b = 0; b < buckets; ++b)
        g->first[b + 1] += g->first[b];
    g->shape.assign(g->first[buckets], 0);
    std::vector<std::uint32_t> fill(g->first.begin(), g->first.end() - 1);
    // In the order of the shapes, so each list is in that order.
    for (std::uint32_t i : compared)
        each_bucket(i, [&](std::size_t b) { g->shape[fill[b]++] = i; });
}

// The bucket a pair of shapes is compared in: the one holding the corner of
// where their bounding boxes meet, so that each pair is compared once.
std::size_t pair_bucket(const bucket_grid* g, const placed& a, const placed& b)
{
    int c, r, unused;
    bucket_span(std::max(a.x_lo, b.x_lo), std::max(a.x_lo, b.x_lo), model_left, g->size, g->columns, &c, &unused);
    bucket_span(std::max(a.y_lo, b.y_lo), std::max(a.y_lo, b.y_lo), model_top, g->size, g->rows, &r, &unused);
    return static_cast<std::size_t>(r) * g->columns + c;
}

}  // namespace

bool order_by_overlap(std::vector<view_shape>* shapes, const view_model* m, const view_frame* f,
                      std::uint64_t pair_limit)
{
    const std::size_t n = shapes->size();
    std::vector<placed> at(n);
    std::vector<std::uint32_t> compared;
    double depth_lo = INFINITY, depth_hi = -INFINITY, depth_abs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const view_shape& s = (*shapes)[i];
        placed& p = at[i];
        if (s.kind != view_shape_kind::triangle) {
            p = placed{};
            continue;
        }
        const view_triangle* t = &m->triangles[s.triangle];
        place_triangle(f, t, p.x, p.y);
        corner_depths(f, t, p.depth);
        p.x_lo = std::min({p.x[0], p.x[1], p.x[2]});
        p.x_hi = std::max({p.x[0], p.x[1], p.x[2]});
        p.y_lo = std::min({p.y[0], p.y[1], p.y[2]});
        p.y_hi = std::max({p.y[0], p.y[1], p.y[2]});
        p.area2 = cross(point{p.x[0], p.y[0]}, point{p.x[1], p.y[1]}, point{p.x[2], p.y[2]});
        for (double d : p.depth) {
            depth_lo = std::min(depth_lo, d);
            depth_hi = std::max(depth_hi, d);
            depth_abs = std::max(depth_abs, std::fabs(d));
        }
        // Seen edge on, a triangle covers nothing to compare.
        if (std::fabs(p.area2) >= 1e-9)
            compared.push_back(static_cast<std::uint32_t>(i));
    }
    // Depths closer than the input's own rounding are the same depth: two
    // triangles in one plane keep the order by centres.
    const double same = 0x1p-20 * ((depth_hi - depth_lo) + depth_abs);

    // Buckets about as many as the shapes, made coarser while large
    // triangles would fill too many of them.
    const std::uint64_t entry_limit = 16 * static_cast<std::uint64_t>(compared.size()) + 65536;
    double size = 1;
    while (size < model_width && std::ceil(model_width / size) * std::ceil(model_height / size) >
                                     static_cast<double>(compared.size()) + 1)
        size *= 2;
    while (size < model_width && grid_entries(at, compared, size) > entry_limit)
        size *= 2;
    bucket_grid g;
    grid_shape(&g, size);
    grid_fill(&g, at, compared);
    std::uint64_t pairs = 0;
    for (std::size_t b = 0; b + 1 < g.first.size(); ++b) {
        std::uint64_t k = g.first[b + 1] - g.first[b];
        pairs += k * (k - 1) / 2;
    }
    // Each pair of shapes in a bucket costs a look at their bounding boxes;
    // the pairs whose boxes meet cost the comparison itself.
    if (pairs > 10 * pair_limit)
        return false;
    std::uint64_t met = 0;

    // The edges of the order: shape `before` must be drawn before `after`.
    std::vector<std::uint32_t> before, after;
    for (std::size_t b = 0; b + 1 < g.first.size(); ++b) {
        for (std::uint32_t u = g.first[b]; u < g.first[b + 1]; ++u) {
            std::uint32_t i = g.shape[u];
            for (std::uint32_t w = u + 1; w < g.first[b + 1]; ++w) {
                std::uint32_t j = g.shape[w];
                if (at[j].x_lo >= at[i].x_hi || at[i].x_lo >= at[j].x_hi || at[j].y_lo >= at[i].y_hi ||
                    at[i].y_lo >= at[j].y_hi || pair_bucket(&g, at[i], at[j]) != b)
                    continue;
                if (++met > pair_limit)
                    return false;
                point c;
                if (!overlap_centre(at[i], at[j], &c))
                    continue;
                double di = depth_at(at[i], c), dj = depth_at(at[j], c);
                if (di > dj + same) {
                    before.push_back(j);
                    after.push_back(i);
                } else if (dj > di + same) {
                    before.push_back(i);
                    after.push_back(j);
                }
            }
        }
    }
    // later[i]: the shapes that must be drawn after shape i, one list after another.
    std::vector<std::uint32_t> later_first(n + 1, 0), later(before.size());
    std::vector<std::uint32_t> waiting(n, 0);  // shapes still to be drawn before it
    for (std::size_t e = 0; e < before.size(); ++e) {
        ++later_first[before[e] + 1];
        ++waiting[after[e]];
    }
    for (std::size_t i = 0; i < n; ++i)
        later_first[i + 1] += later_first[i];
    {
        std::vector<std::uint32_t> fill(later_first.begin(), later_first.end() - 1);
        for (std::size_t e = 0; e < before.size(); ++e)
            later[fill[before[e]]++] = after[e];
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
        for (std::uint32_t k = later_first[i]; k < later_first[i + 1]; ++k) {
            std::uint32_t j = later[k];
            if (!done[j] && --waiting[j] == 0)
                ready.push(j);
        }
    }
    *shapes = std::move(ordered);
    return true;
}
