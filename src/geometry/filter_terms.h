#pragma once

#include "geometry/ieee_rules.h"

// The inclusion filter's arithmetic, written once over a kind of lanes L
// (filter_lanes.h, or the wider lanes of ear_cut_avx2.cpp): the angle of an
// edge, its term, and the sums over a polygon's edges, L::width edges or
// points at a time. Why the sums decide soundly is told in inside_filter.cpp;
// the width only changes the order in which the double terms are added,
// which that argument allows.
//
// Everything here is a template on L and nothing else, so that a file built
// for other instructions can take this header after naming them: each of its
// instantiations is then its own, and no function built for those
// instructions can stand in for one that runs everywhere. Such a file
// includes this header only after its target pragma, and the headers this
// one includes before it.

#include "geometry/filter_lanes.h"
#include "geometry/inside_filter.h"
#include "geometry/vector.h"
#include "geometry/vector_inline.h"

namespace geom {

// ---------------------------------------------------------------- on any lanes

template <class L>
inline L lanes_splat(double x) {
    return lanes_splat(static_cast<L*>(nullptr), x);
}

// a where the mask m is set, b where it is clear.
template <class L>
inline L lanes_select(L m, L a, L b) {
    return lanes_or(lanes_and(m, a), lanes_and_not(m, b));
}

// |a|: the sign bit cleared.
template <class L>
inline L lanes_abs(L a) {
    return lanes_and_not(lanes_splat<L>(-0.0), a);
}

// The lanes added up from the first, in that order.
template <class L>
inline double lanes_sum(L a) {
    double v[L::width];
    lanes_store(a, v);
    double s = v[0];
    for (int k = 1; k < L::width; k++) s += v[k];
    return s;
}

// ---------------------------------------------------------------- the angle

template <class L>
inline L atan_unit(L t) {
    const double* c = atan_unit_coefficients;
    const L t2 = t * t;
    L p = lanes_splat<L>(c[3]) + t2 * lanes_splat<L>(c[4]);
    p = lanes_splat<L>(c[2]) + t2 * p;
    p = lanes_splat<L>(c[1]) + t2 * p;
    p = lanes_splat<L>(c[0]) + t2 * p;
    return t * p;
}

// The angle in [0, pi] between two vectors, atan2(s, d) with the polynomial
// above, divided by s: s > 0 is the length of their cross product and d their
// dot product (the same scale). One division and no branch on the octant: the
// term of an edge is its cross product times this. Within atan_unit_error
// plus a few double roundings of the angle, at any scale.
template <class L>
inline L approx_angle_over(L s, L d) {
    const L ad = lanes_abs(d);
    const L s_big = lanes_gt(s, ad);
    // The larger and the smaller of the two (equal, they are the same
    // number; a NaN comes only from offsets the checks have marked).
    const L mx = lanes_max(s, ad);
    const L mn = lanes_min(s, ad);
    const L inv = lanes_splat<L>(1.0) / (s * mx);
    const L p = atan_unit(mn * s * inv);  // atan(mn / mx)
    const L a = lanes_select(s_big, lanes_splat<L>(half_pi_double) - p, p);
    const L d_neg = lanes_lt(d, lanes_splat<L>(0.0));
    const L theta = lanes_select(d_neg, lanes_splat<L>(pi_double) - a, a);
    return theta * mx * inv;  // theta / s
}

// ---------------------------------------------------------------- the terms

// Offsets v - p (as the exact rules form them: the same code, so the same
// float bits), widened to double, with their squared lengths; a lane each.
template <class L>
struct filter_offsets {
    L x, y, z, n;
};

// The sums of the edge terms, a lane each, and the lanes that some check left
// to the exact rules (all ones there).
template <class L>
struct filter_sums {
    L x, y, z, bad;
};

template <class L>
inline filter_sums<L> no_terms() {
    const L zero = lanes_splat<L>(0.0);
    return {zero, zero, zero, zero};
}

// Forms the squared lengths and marks the lanes outside {0} and
// [filter_min_len2, filter_max_len2], NaN and infinities included.
template <class L>
inline filter_offsets<L> checked_offsets(L x, L y, L z, filter_sums<L>* s) {
    const L n = x * x + y * y + z * z;
    const L zero = lanes_splat<L>(0.0);
    const L too_long = lanes_nle(n, lanes_splat<L>(filter_max_len2));
    const L too_short = lanes_and(lanes_lt(n, lanes_splat<L>(filter_min_len2)), lanes_ne(n, zero));
    s->bad = lanes_or(s->bad, lanes_or(too_long, too_short));
    return {x, y, z, n};
}

// The same without the checks, for offsets that are checked where they
// stand in another edge.
template <class L>
inline filter_offsets<L> unchecked_offsets(L x, L y, L z) {
    return {x, y, z, x * x + y * y + z * z};
}

// The offsets of the points pts[k] from one corner p, a point per lane.
template <class L>
inline filter_offsets<L> offsets_from(const Vector* const* pts, const Vector* p, filter_sums<L>* s) {
    double x[L::width], y[L::width], z[L::width];
    for (int k = 0; k < L::width; k++) {
        Vector w;
        sub(&w, pts[k], p);
        x[k] = w.x;
        y[k] = w.y;
        z[k] = w.z;
    }
    L lx, ly, lz;
    lanes_load(&lx, x);
    lanes_load(&ly, y);
    lanes_load(&lz, z);
    return checked_offsets(lx, ly, lz, s);
}

// The term of an edge from offset a to offset b, a lane each, added to the
// sums; a lane the filter must leave to the exact rules is marked bad.
template <class L>
inline __attribute__((always_inline)) void add_edge_terms(const filter_offsets<L>& a, const filter_offsets<L>& b,
                                                          filter_sums<L>* s) {
    const L zero = lanes_splat<L>(0.0);
    const L cx = a.y * b.z - a.z * b.y;
    const L cy = a.z * b.x - a.x * b.z;
    const L cz = a.x * b.y - a.y * b.x;
    const L c2 = cx * cx + cy * cy + cz * cz;
    // Zero exactly when the cross product is (its components are multiples
    // of 2^-298, their squares far above the double underflow), and then the
    // exact term is zero: v1 or v2 zero, or the two parallel.
    const L is_zero = lanes_eq(c2, zero);
    // Tiny but not zero: left to the exact rules.
    s->bad = lanes_or(s->bad, lanes_and_not(is_zero, lanes_lt(c2, lanes_splat<L>(filter_min_cross2))));
    const L d = a.x * b.x + a.y * b.y + a.z * b.z;
    // Near the edge's segment (cross product not zero): left to the exact rules.
    const L near = lanes_and(lanes_lt(d, zero), lanes_lt(c2, lanes_splat<L>(filter_near_edge_sin2) * (a.n * b.n)));
    s->bad = lanes_or(s->bad, lanes_and_not(is_zero, near));
    // A zero cross product gives 0/0 in the angle: its lane is cleared
    // bitwise, NaN included.
    const L k = lanes_and_not(is_zero, approx_angle_over(lanes_sqrt(c2), d));
    s->x = s->x + cx * k;
    s->y = s->y + cy * k;
    s->z = s->z + cz * k;
}

// ---------------------------------------------------------------- the sums

// The offset v - p (the exact rules' float bits), widened, into place k.
// A template on L like the rest, though it uses none.
template <class L>
inline void store_offset(double* ox, double* oy, double* oz, int k, const Vector* v, const Vector* p) {
    Vector w;
    sub(&w, v, p);
    ox[k] = w.x;
    oy[k] = w.y;
    oz[k] = w.z;
}

// One round of L::width edges, edge k from offset k to offset k + 1, added
// to the sums; the last offset becomes the next round's first.
template <class L>
inline void add_round(double* ox, double* oy, double* oz, filter_sums<L>* s) {
    constexpr int width = L::width;
    L ax, ay, az, bx, by, bz;
    lanes_load(&ax, ox);
    lanes_load(&ay, oy);
    lanes_load(&az, oz);
    lanes_load(&bx, ox + 1);
    lanes_load(&by, oy + 1);
    lanes_load(&bz, oz + 1);
    const filter_offsets<L> a = checked_offsets(ax, ay, az, s);
    const filter_offsets<L> b = unchecked_offsets(bx, by, bz);
    add_edge_terms(a, b, s);
    ox[0] = ox[width];
    oy[0] = oy[width];
    oz[0] = oz[width];
}

// The squared length of the sums into *a2; false where a lane was left to
// the exact rules.
template <class L>
inline bool finish_length2(const filter_sums<L>& s, double* a2) {
    if (lanes_signs(s.bad) != 0) return false;
    const double tx = lanes_sum(s.x);
    const double ty = lanes_sum(s.y);
    const double tz = lanes_sum(s.z);
    *a2 = tx * tx + ty * ty + tz * tz;
    return true;
}

// One point, L::width edges at a time, edge i in lane i % width. Edge i runs
// from offset i to offset i + 1, offset 0 closing the outline; the lanes past
// the last edge hold an edge from offset 0 to itself, whose cross product is
// zero, so they add nothing. Every offset is the start of some edge, so only
// the starts are checked. A nonzero corners is the count known in advance
// (the triangles of the corner test): the same arithmetic, unrolled. False
// when an edge is left to the exact rules.
template <class L, int corners>
bool filter_length2_edges(const Vector* poly, int size, const Vector* v, double* a2) {
    constexpr int width = L::width;
    const int polysize = corners ? corners : size;
    if (polysize <= 0) {  // no edge: the exact length is 0
        *a2 = 0.0;
        return true;
    }
    filter_sums<L> s = no_terms<L>();
    // The offsets of the corners of this round's edges: ox[k] of corner
    // i + k, or of corner 0 past the last.
    double ox[width + 1], oy[width + 1], oz[width + 1];
    store_offset<L>(ox, oy, oz, 0, v, &poly[0]);
    for (int i = 0; i < polysize; i += width) {
        for (int k = 1; k <= width; k++) {
            if (i + k < polysize)
                store_offset<L>(ox, oy, oz, k, v, &poly[i + k]);
            else
                store_offset<L>(ox, oy, oz, k, v, &poly[0]);
        }
        add_round(ox, oy, oz, &s);
    }
    return finish_length2(s, a2);
}

// filter_length2_edges over the corners of a ring: pts[head], then
// pts[next[head]] and so on, size of them. The same terms and checks; only
// the way to the corners differs (a cutter that unlinks corners instead of
// closing an array up keeps its polygon so).
template <class L>
bool filter_length2_ring(const Vector* pts, const int* next, int head, int size, const Vector* v, double* a2) {
    constexpr int width = L::width;
    if (size <= 0) {
        *a2 = 0.0;
        return true;
    }
    filter_sums<L> s = no_terms<L>();
    double ox[width + 1], oy[width + 1], oz[width + 1];
    store_offset<L>(ox, oy, oz, 0, v, &pts[head]);
    int at = head;
    for (int i = 0; i < size; i += width) {
        for (int k = 1; k <= width; k++) {
            if (i + k < size) {
                at = next[at];
                store_offset<L>(ox, oy, oz, k, v, &pts[at]);
            } else {
                store_offset<L>(ox, oy, oz, k, v, &pts[head]);
            }
        }
        add_round(ox, oy, oz, &s);
    }
    return finish_length2(s, a2);
}

// L::width points against one polygon, a point per lane: a2[k] and ok[k]
// for pts[k], ok[k] false when an edge is left to the exact rules.
template <class L, int corners>
void filter_length2_points(const Vector* poly, int size, const Vector* const* pts, double* a2, bool* ok) {
    constexpr int width = L::width;
    const int polysize = corners ? corners : size;
    if (polysize <= 0) {
        for (int k = 0; k < width; k++) {
            a2[k] = 0.0;
            ok[k] = true;
        }
        return;
    }
    filter_sums<L> s = no_terms<L>();
    const filter_offsets<L> first = offsets_from(pts, &poly[0], &s);
    filter_offsets<L> a = first;
    for (int i = 0; i < polysize; i++) {
        const filter_offsets<L> b = i + 1 < polysize ? offsets_from(pts, &poly[i + 1], &s) : first;
        add_edge_terms(a, b, &s);
        a = b;
    }
    const L len2 = s.x * s.x + s.y * s.y + s.z * s.z;
    lanes_store(len2, a2);
    const int m = lanes_signs(s.bad);
    for (int k = 0; k < width; k++) ok[k] = (m >> k & 1) == 0;
}

// poly_inside_filter on lanes L: 1 or 0 when the filter is certain of the
// exact rules' answer, -1 when it leaves the decision to them.
template <class L>
inline int filter_answer(const Vector* poly, int polysize, const Vector* v) {
    if (polysize <= 0) return 0;  // the exact rules run no edge: length 0
    if (polysize == 3 && far_from_triangle(poly, v)) return 0;
    double a2;
    return filter_length2_edges<L, 0>(poly, polysize, v, &a2) ? filter_decide(polysize, a2) : -1;
}

}  // namespace geom
