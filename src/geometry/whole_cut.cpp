// Ear clipping of a whole polygon as a ring of linked corners.
//
// Why the triangles are remove_triangle's: that function, called again and
// again, keeps the corners left in their first order and on each call tries
// the candidates (alive[i], alive[i + 1], alive[i + 2]) for i = 0, 1, ...
// from the first corner left, and cuts the first whose centroid is inside the
// polygon left (its angle sum taken from that first corner on) and which
// holds no other corner left. The ring here keeps the same corners in the
// same order, head being the first of them (a cut takes the middle corner;
// when that is the head, the next corner is the first left), and tries the
// same candidates in the same order. Each of the two questions is a pure
// function of the points and the polygon left, answered exactly (by the
// filter where it is certain, else by the exact rules), so asking them in
// the other order, or not asking again what cannot have changed, gives the
// same first candidate:
// - A candidate that held corner j still holds it while its three corners
//   are still neighbours (its triangle is the same) and j is still there.
// - A candidate that held no corner holds none while its three corners are
//   still neighbours: cuts only take corners away.
// A cut changes the neighbours of two corners only (those beside the middle
// corner taken), so only the candidates centred on them are asked again.
// The centroid's question depends on the whole polygon left. Where the
// exact rules found a centroid outside, what they found is kept and brought
// up to date cut by cut, and the question is asked anew only where that
// cannot prove the answer (see centroid_memory).

#include "geometry/whole_cut.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "geometry/corner_grid.h"
#include "geometry/ear_cut.h"
#include "geometry/filter_lanes.h"
#include "geometry/filter_terms.h"
#include "geometry/inside_filter.h"
#include "geometry/ring_sum.h"
#include "geometry/vector_inline.h"

namespace geom {
namespace {

// Below this many corners the corner test looks at every corner left: a grid
// costs more than it saves.
constexpr int grid_least_corners = 48;

// What is known of a candidate's corner test, by its middle corner.
constexpr int corners_unknown = -2;
constexpr int corners_clear = -1;  // else the number of a corner it holds

// A candidate's centroid v that the exact rules found outside the polygon
// left, and what their terms added up to, kept while the candidate's three
// corners stay neighbours.
//
// Why it can answer "outside" again after cuts. The exact rules add the
// float terms t_i of the polygon's edges in float, from its first corner,
// and compare the float length of that sum F with pi. Each term depends on v
// and its edge's two corners only, so a cut of (a, b, c) takes the terms of
// a-b and b-c out of the set and puts that of a-c in; every other term stays
// the same float vector, whichever corner comes first. So with T the real
// sum of the terms of the polygon left, kept here as (x, y, z) by adding and
// taking away terms in double, and Theta the sum of their lengths:
// - |F - T| <= float_sum_bound(n, P) (ring_sum.cpp), P a bound on the
//   partial sums of the polygon left from its first corner: Theta, or,
//   where P0 bounded the partial sums from the first corner when T was
//   first found, 3 P0 plus the lengths of every term taken in or out since.
//   A partial sum from any corner of the first polygon is a run of its terms
//   round the ring, the difference of two partial sums or the whole sum less
//   one (at most 3 P0), and each cut changes such a run by at most the
//   three terms it takes out and puts in.
// - The double sums here err by at most 2^-52 of the largest value they
//   have held, per operation: with ops operations and Theta never above
//   theta_max, by ops 2^-50 (theta_max + 4) in each of T and Theta.
// - The length of F is formed with 64 bits and rounded to double and then
//   to float: at most 1.2e-7 relative above |F|.
// So when (|T| + slack + float_sum_bound(n, min(P, Theta) + slack))
// (1 + 1.2e-7) is below the double pi, the exact length is not above pi:
// outside.
//
// Where T was first found as a sharp sum (ring_sum.h), it is off by at most
// that sum's error, kept as term_error and added.
struct centroid_memory {
    double x, y, z;         // T
    double lengths;         // Theta
    double lengths_max;     // theta_max
    double partials;        // P
    double ops;             // the double operations behind them
    double term_error;      // how far the first T may be from the terms' own sum
    std::size_t cuts_seen;  // the entries of the ring's log taken into them
    bool valid;
};

struct ring {
    Vector* poly;
    int size;                 // corners left
    int head;                 // the first of them
    std::vector<int> next;    // the next corner left, round the ring
    std::vector<char> alive;
    std::vector<int> known;   // corners_unknown, corners_clear or a corner held
    bool far_ok;              // every coordinate fit for the far test
    bool indexed;             // the corners are in grid
    corner_grid grid;
    std::vector<int> near;    // the corners a corner test asks about
    std::vector<centroid_memory> outside;  // by a candidate's middle corner
    std::vector<int> log;     // every cut's a, b and c, in order
    const float* near_one;    // acos_near_one_table() for large polygons
};

// The corners the far test cannot prove outside the triangle tri of a, b, c
// (with their ball), into r->near.
void corners_near(ring* r, const Vector* tri, const far_sphere* ball, int a, int b, int c) {
    r->near.clear();
    if (r->indexed) {
        const corner_grid* g = &r->grid;
        const double centre[3] = {ball->mx, ball->my, ball->mz};
        grid_range q = grid_query(g, centre[g->axis_u], centre[g->axis_w], grid_radius(ball));
        triangle_reach reach;
        if (triangle_reach_of(g, tri, &reach)) q = grid_narrow(g, q, &reach);
        for (int w = q.w0; w <= q.w1; w++)
            for (int u = q.u0; u <= q.u1; u++) {
                const int cell = w * g->cells_u + u;
                const int* e = &g->entry[g->start[cell]];
                for (int k = 0; k < g->count[cell]; k++) {
                    const int j = e[k];
                    if (j == a || j == b || j == c || is_far(ball, &r->poly[j])) continue;
                    r->near.push_back(j);
                }
            }
        return;
    }
    for (int j = r->next[c]; j != a; j = r->next[j])
        if (!r->far_ok || !is_far(ball, &r->poly[j])) r->near.push_back(j);
}

// A corner of r->near inside the triangle, or corners_clear.
template <class L>
int corner_held(ring* r, const Vector* tri) {
    const int count = static_cast<int>(r->near.size());
    for (int i = 0; i < count; i += L::width) {
        const Vector* pts[L::width];
        int in = 0;
        for (; in < L::width && i + in < count; in++) pts[in] = &r->poly[r->near[i + in]];
        const int k = first_inside<L>(tri, pts, in);
        if (k >= 0) return r->near[i + k];
    }
    return corners_clear;
}

// The exact term of the edge from corner p to corner q seen from v, its
// length added to *lengths with the sign given; false when it is not finite.
bool add_term(const ring* r, const Vector* v, int p, int q, double sign, centroid_memory* m) {
    Vector op, oq, t;
    sub(&op, v, &r->poly[p]);
    sub(&oq, v, &r->poly[q]);
    angle_term(&t, &op, &oq, mag(&op), mag(&oq), r->near_one);
    const double x = t.x, y = t.y, z = t.z;
    if (!geom::is_finite(x) || !geom::is_finite(y) || !geom::is_finite(z)) return false;
    m->x += sign * x;
    m->y += sign * y;
    m->z += sign * z;
    const double length = std::sqrt(product(x, x) + product(y, y) + product(z, z));
    m->lengths += sign * length;
    m->lengths_max = std::max(m->lengths_max, m->lengths);
    m->partials += length;
    m->ops += 6.0;
    return true;
}

// The cuts since the memory was last brought up to date, taken into it; false
// (and the memory dropped) where a term is not finite.
bool bring_up_to_date(ring* r, const Vector* v, centroid_memory* m) {
    for (std::size_t k = m->cuts_seen; k < r->log.size(); k += 3) {
        const int a = r->log[k], b = r->log[k + 1], c = r->log[k + 2];
        if (!add_term(r, v, a, c, 1.0, m) || !add_term(r, v, a, b, -1.0, m) || !add_term(r, v, b, c, -1.0, m)) {
            m->valid = false;
            return false;
        }
    }
    m->cuts_seen = r->log.size();
    return true;
}

// Whether the memory proves the centroid outside the polygon left.
bool proved_outside(const ring* r, const centroid_memory* m) {
    const double slack = m->ops * 0x1p-50 * (m->lengths_max + 4.0);
    const double t = std::sqrt(product(m->x, m->x) + product(m->y, m->y) + product(m->z, m->z));
    const double bound =
        t + slack + m->term_error + float_sum_bound(r->size, std::min(m->partials, m->lengths) + slack);
    return product(bound, 1.0 + 1.2e-7) < pi_double;
}

// Once the filter's allowance reaches pi it can answer neither "outside"
// (its lower bound is not above 0) nor, for a point the outline winds round
// once, "inside" (its upper bound is 2 pi or more): it is not asked.
// Where the exact rules answer "outside", what they found goes into *m.
template <class L>
bool centroid_inside(ring* r, const Vector* v, centroid_memory* m) {
    m->valid = false;
    if (filter_allowance(r->size) < pi_double) {
        double a2;
        const int d = filter_length2_ring<L>(r->poly, r->next.data(), r->head, r->size, v, &a2)
                          ? filter_decide(r->size, a2)
                          : -1;
        if (d >= 0) return d > 0;
    }
    sharp_sum sharp;
    if (sharp_ring_sum(r->poly, r->next.data(), r->head, r->size, v, r->near_one, &sharp)) {
        const int d = sharp_answer(r->size, &sharp);
        if (d == 0)
            *m = centroid_memory{sharp.x,       sharp.y,     sharp.z,       sharp.lengths,
                                 sharp.lengths, 3.0 * sharp.partials,         4.0 * r->size,
                                 sharp.error,   r->log.size(), true};
        if (d >= 0) return d > 0;
    }
    ring_sums sums;
    // The float length against the double pi, as poly_inside_exact compares.
    const bool inside =
        static_cast<double>(
            poly_inside_length_ring(r->poly, r->next.data(), r->head, r->size, v, r->near_one, &sums)) >
        pi_double;
    if (!inside && sums.finite)
        *m = centroid_memory{sums.x,        sums.y,        sums.z, sums.lengths, sums.lengths, sums.lengths,
                             4.0 * r->size, 0.0,           r->log.size(), true};
    return inside;
}

// poly_inside of the polygon left at the candidate's centroid v, by its
// memory where that proves "outside" at less cost than the question.
template <class L>
bool centroid_inside_kept(ring* r, const Vector* v, centroid_memory* m) {
    // A cut costs three terms and three offsets' lengths to take in, about
    // four terms; the question costs one a corner.
    if (m->valid && 4 * (r->log.size() - m->cuts_seen) / 3 < static_cast<std::size_t>(r->size) &&
        bring_up_to_date(r, v, m) && proved_outside(r, m))
        return false;
    return centroid_inside<L>(r, v, m);
}

template <class L>
int cut_ring(Vector* poly, int* corner, int n, std::vector<int>* tri, const std::atomic<bool>* stop) {
    if (n < 3) return n;
    ring r;
    r.poly = poly;
    r.size = n;
    r.head = 0;
    r.next.resize(n);
    for (int i = 0; i < n; i++) r.next[i] = i + 1 < n ? i + 1 : 0;
    r.alive.assign(n, 1);
    r.known.assign(n, corners_unknown);
    r.outside.assign(n, centroid_memory{});
    // The table costs about a millisecond to make, once: worth it only where
    // many edges are asked about.
    r.near_one = n >= 512 ? acos_near_one_table() : nullptr;
    r.far_ok = far_test_range(poly, n);
    r.indexed = r.far_ok && n >= grid_least_corners;
    if (r.indexed) grid_build(&r.grid, poly, n);
    tri->reserve(tri->size() + 3 * static_cast<std::size_t>(n - 2));

    while (r.size > 3) {
        // One load an ear, beside the ear's scan of the ring: a caller's
        // stop is seen within one ear's time, not the polygon's.
        if (stop && stop->load(std::memory_order_relaxed)) break;
        bool cut = false;
        int a = r.head;
        for (int k = 0; k < r.size; k++, a = r.next[a]) {
            const int b = r.next[a], c = r.next[b];
            int& known = r.known[b];
            if (known >= 0 && !r.alive[known]) known = corners_unknown;
            if (known >= 0) continue;  // still holds that corner
            Vector t[3];
            copy(&t[0], &poly[a]);
            copy(&t[1], &poly[b]);
            copy(&t[2], &poly[c]);
            if (known == corners_unknown) {
                far_sphere ball{};
                if (r.far_ok) ball = far_ball(t);
                corners_near(&r, t, &ball, a, b, c);
                known = corner_held<L>(&r, t);
                if (known >= 0) continue;
            }
            Vector center;
            init(&center, 0.0f, 0.0f, 0.0f);
            add(&center, &center, &t[0]);
            add(&center, &center, &t[1]);
            add(&center, &center, &t[2]);
            scale(&center, one_third);
            if (!centroid_inside_kept<L>(&r, &center, &r.outside[b])) continue;

            tri->insert(tri->end(), {corner[a], corner[b], corner[c]});
            r.next[a] = c;
            r.alive[b] = 0;
            if (r.indexed) grid_remove(&r.grid, b);
            if (b == r.head) r.head = c;
            r.known[a] = corners_unknown;
            r.known[c] = corners_unknown;
            r.outside[a].valid = false;
            r.outside[c].valid = false;
            r.log.insert(r.log.end(), {a, b, c});
            r.size--;
            cut = true;
            break;
        }
        if (!cut) break;
    }
    if (r.size == 3) {
        const int a = r.head, b = r.next[a], c = r.next[b];
        tri->insert(tri->end(), {corner[a], corner[b], corner[c]});
        return 0;
    }
    // The corners left, in order, where the loop of remove_triangle leaves
    // them; those are in increasing place, so each moves down or stays.
    int j = r.head;
    for (int i = 0; i < r.size; i++, j = r.next[j]) {
        poly[i] = poly[j];
        corner[i] = corner[j];
    }
    return r.size;
}

}  // namespace
}  // namespace geom

int cut_whole_polygon(Vector* poly, int* corner, int n, std::vector<int>* tri, const std::atomic<bool>* stop) {
    return geom::cut_ring<geom::lanes>(poly, corner, n, tri, stop);
}

int cut_whole_polygon_on(cut_lanes kind, Vector* poly, int* corner, int n, std::vector<int>* tri) {
    if (kind == cut_lanes::portable) return geom::cut_ring<geom::lanes_portable>(poly, corner, n, tri, nullptr);
    return geom::cut_ring<geom::lanes>(poly, corner, n, tri, nullptr);
}
