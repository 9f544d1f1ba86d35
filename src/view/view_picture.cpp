#include "view/view_picture.h"

#include "view/overlap_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr std::uint32_t no_owner = UINT32_MAX;

bool drawn_before(const view_shape& a, const view_shape& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.triangle != b.triangle)
        return a.triangle < b.triangle;
    return a.sample < b.sample;
}

// The sample points and which triangle is on top at each. Triangles come
// front to back, so the first to reach a point owns it. Each row keeps, for
// every point, a link toward the next point still free (a union-find with
// path halving), so a triangle skips the points already taken at no cost
// per point, and the work stays bounded by the rows a triangle spans.
struct sample_grid {
    int spacing;
    int columns;
    int rows;
    std::vector<std::uint32_t> owner;  // rows * columns
    std::vector<std::int32_t> next;    // rows * (columns + 1)
};

void grid_init(sample_grid* g, int spacing)
{
    g->spacing = spacing;
    g->columns = static_cast<int>(std::ceil(model_width / spacing));
    g->rows = static_cast<int>(std::ceil(model_height / spacing));
    g->owner.assign(static_cast<std::size_t>(g->rows) * g->columns, no_owner);
    g->next.resize(static_cast<std::size_t>(g->rows) * (g->columns + 1));
    for (int r = 0; r < g->rows; ++r)
        for (int c = 0; c <= g->columns; ++c)
            g->next[static_cast<std::size_t>(r) * (g->columns + 1) + c] = c;
}

// The first free point of the row at or after column; columns when none.
int first_free(sample_grid* g, int row, int column)
{
    std::int32_t* n = g->next.data() + static_cast<std::size_t>(row) * (g->columns + 1);
    while (n[column] != column) {
        n[column] = n[n[column]];
        column = n[column];
    }
    return column;
}

void claim(sample_grid* g, int row, int column, std::uint32_t t)
{
    g->owner[static_cast<std::size_t>(row) * g->columns + column] = t;
    g->next[static_cast<std::size_t>(row) * (g->columns + 1) + column] = column + 1;
}

// The index range of the points whose coordinate lies in [lo, hi], clipped
// to [0, count); false when it is empty. Points sit at cell centres.
bool point_range(double lo, double hi, double origin, int spacing, int count, int* first, int* last)
{
    double a = std::ceil((lo - origin) / spacing - 0.5);
    double b = std::floor((hi - origin) / spacing - 0.5);
    a = std::max(a, 0.0);
    b = std::min(b, static_cast<double>(count - 1));
    if (!(a <= b))
        return false;
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
    return true;
}

// Claims the free points the triangle covers.
void cover_triangle(sample_grid* g, const double* px, const double* py, std::uint32_t t)
{
    double y_lo = std::min({py[0], py[1], py[2]});
    double y_hi = std::max({py[0], py[1], py[2]});
    int row_first, row_last;
    if (!point_range(y_lo, y_hi, model_top, g->spacing, g->rows, &row_first, &row_last))
        return;
    for (int row = row_first; row <= row_last; ++row) {
        double y = model_top + (row + 0.5) * g->spacing;
        // Where the row's line crosses the triangle: between the crossings
        // of its edges, the triangle being convex.
        double x_lo = INFINITY, x_hi = -INFINITY;
        for (int e = 0; e < 3; ++e) {
            double xa = px[e], ya = py[e], xb = px[(e + 1) % 3], yb = py[(e + 1) % 3];
            if (!((ya <= y && y <= yb) || (yb <= y && y <= ya)))
                continue;
            if (ya == yb) {
                x_lo = std::min({x_lo, xa, xb});
                x_hi = std::max({x_hi, xa, xb});
            } else {
                double x = xa + (y - ya) * (xb - xa) / (yb - ya);
                x_lo = std::min(x_lo, x);
                x_hi = std::max(x_hi, x);
            }
        }
        int first, last;
        if (!point_range(x_lo, x_hi, model_left, g->spacing, g->columns, &first, &last))
            continue;
        for (int c = first_free(g, row, first); c <= last; c = first_free(g, row, c + 1))
            claim(g, row, c, t);
    }
}

// Claims the cell the point falls in, when it is still free.
void cover_cell_of(sample_grid* g, double x, double y, std::uint32_t t)
{
    double column = std::floor((x - model_left) / g->spacing);
    double row = std::floor((y - model_top) / g->spacing);
    if (!(column >= 0 && column < g->columns && row >= 0 && row < g->rows))
        return;
    int ci = static_cast<int>(column), ri = static_cast<int>(row);
    if (g->owner[static_cast<std::size_t>(ri) * g->columns + ci] == no_owner)
        claim(g, ri, ci, t);
}

enum : std::uint8_t { has_area = 1, smaller_than_cell = 2, on_top = 4 };

// One pass at the given spacing: the shapes, unsorted.
void thin_out(view_picture* p, const view_model* m, const std::vector<double>& depth,
              const std::vector<std::uint32_t>& front_to_back, std::vector<std::uint8_t>* flags,
              int spacing)
{
    sample_grid g;
    grid_init(&g, spacing);
    for (std::uint32_t t : front_to_back) {
        double px[3], py[3];
        place_triangle(&p->frame, &m->triangles[t], px, py);
        std::uint8_t& f = (*flags)[t];
        f &= has_area;
        double wide = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
        double high = std::max({py[0], py[1], py[2]}) - std::min({py[0], py[1], py[2]});
        if (wide < spacing && high < spacing)
            f |= smaller_than_cell;
        // A triangle smaller than a cell may fall between the points: it
        // takes the cell of its centre instead, so that no detail is lost
        // unless something nearer covers it. One without area covers no
        // point between its corners; it takes the cells they fall in.
        if (f & smaller_than_cell) {
            cover_cell_of(&g, (px[0] + px[1] + px[2]) / 3, (py[0] + py[1] + py[2]) / 3, t);
        } else if (f & has_area) {
            cover_triangle(&g, px, py, t);
        } else {
            for (int c = 0; c < 3; ++c)
                cover_cell_of(&g, px[c], py[c], t);
        }
    }
    p->shapes.clear();
    p->cells = 0;
    for (std::size_t s = 0; s < g.owner.size(); ++s) {
        std::uint32_t t = g.owner[s];
        if (t == no_owner)
            continue;
        std::uint8_t& f = (*flags)[t];
        f |= on_top;
        if (f & smaller_than_cell) {
            p->shapes.push_back(view_shape{depth[t], t, static_cast<std::uint32_t>(s), view_shape_kind::cell});
            ++p->cells;
        }
    }
    p->drawn = 0;
    for (std::uint32_t t = 0; t < flags->size(); ++t) {
        std::uint8_t f = (*flags)[t];
        if (!(f & on_top))
            continue;
        ++p->drawn;
        if (!(f & smaller_than_cell))
            p->shapes.push_back(view_shape{depth[t], t, 0,
                                           (f & has_area) ? view_shape_kind::triangle : view_shape_kind::edges});
    }
    p->spacing = spacing;
    p->columns = g.columns;
}

// The median of the triangles' areas in the picture, in square pixels; 0
// when there is no triangle with area.
double median_area(const view_picture* p, const view_model* m)
{
    std::vector<double> areas;
    for (const view_shape& s : p->shapes) {
        if (s.kind != view_shape_kind::triangle)
            continue;
        double px[3], py[3];
        place_triangle(&p->frame, &m->triangles[s.triangle], px, py);
        areas.push_back(std::fabs((px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0])) / 2);
    }
    if (areas.empty())
        return 0;
    auto middle = areas.begin() + static_cast<std::ptrdiff_t>(areas.size() / 2);
    std::nth_element(areas.begin(), middle, areas.end());
    return *middle;
}

}  // namespace

void build_picture(view_picture* p, const view_model* m, std::size_t limit, view_side side)
{
    const std::vector<view_triangle>& tri = m->triangles;
    p->frame = fit_frame(tri, side);
    p->shapes.clear();
    p->without_area = 0;
    p->limit = limit;
    p->thinned = false;
    p->spacing = 1;
    p->columns = 0;
    p->drawn = 0;
    p->cells = 0;
    p->edges = false;
    p->by_centres = false;

    std::vector<double> depth(tri.size());
    std::vector<std::uint8_t> flags(tri.size());
    for (std::size_t t = 0; t < tri.size(); ++t) {
        depth[t] = triangle_depth(&p->frame, &tri[t]);
        if (triangle_has_area(&tri[t]))
            flags[t] = has_area;
        else
            ++p->without_area;
    }

    if (tri.size() <= limit) {
        p->shapes.reserve(tri.size());
        for (std::uint32_t t = 0; t < tri.size(); ++t)
            p->shapes.push_back(view_shape{depth[t], t, 0,
                                           flags[t] ? view_shape_kind::triangle : view_shape_kind::edges});
        p->drawn = static_cast<long long>(tri.size());
    } else {
        p->thinned = true;
        std::vector<std::uint32_t> order(tri.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&depth](std::uint32_t a, std::uint32_t b) {
            return depth[a] != depth[b] ? depth[a] > depth[b] : a > b;
        });
        // A grid of many more points than the limit allows shapes would
        // almost surely be passed over; so the first grid tried is the
        // finest with at most eight points per shape allowed (one pixel for
        // the usual limit).
        int spacing = 1;
        while (spacing < model_width &&
               std::ceil(model_width / spacing) * std::ceil(model_height / spacing) > 8.0 * static_cast<double>(limit))
            spacing *= 2;
        for (;; spacing *= 2) {
            thin_out(p, m, depth, order, &flags, spacing);
            // A single point is one shape at most: the loop always ends.
            if (p->shapes.size() <= limit || spacing >= model_width)
                break;
        }
    }
    std::sort(p->shapes.begin(), p->shapes.end(), drawn_before);
    p->by_centres = !order_by_overlap(&p->shapes, m, &p->frame, view_overlap_pair_limit);
    p->edges = !p->thinned && median_area(p, m) >= view_edge_area;
}

void cell_square(const view_picture* p, std::uint32_t sample, double* x, double* y, double* side)
{
    std::uint32_t columns = static_cast<std::uint32_t>(p->columns);
    *side = p->spacing;
    *x = model_left + static_cast<double>(sample % columns) * p->spacing;
    *y = model_top + static_cast<double>(sample / columns) * p->spacing;
}
