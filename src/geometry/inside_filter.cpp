// The double-precision filter in front of the exact inclusion rules.
//
// Notation: for edge i the exact rules form the float vectors v1 = v - p[i] and
// v2 = v - p[i+1], and the term t_i = round(round(cross / |cross|) * angle),
// which they add up in float into sum; the answer is |sum| > pi. The filter
// forms the same v1 and v2 (the same code, so the same bits), then in double
// the cross product c and dot product d of those float vectors (both exact up
// to one double rounding: the products of two floats are exact in double), the
// angle theta' = atan2(|c|, d) by a polynomial, and A = |sum of c/|c| theta'|.
// It answers only when |A - pi| exceeds the allowance 0.001 n + 0.001
// (+ 1e-7 n^2), n the number of edges; otherwise the exact rules run.
//
// Why |L - A| stays below the allowance (L the exact length), for edges
// that pass the checks below (finite; |v1|^2, |v2|^2 zero or in [1e-40, 1e30];
// |c|^2 zero or at least 1e-60), so that no length, product or reciprocal of
// the exact rules overflows or loses precision to a subnormal float:
// - Zero terms. v1 or v2 zero, or c zero: c in double is zero exactly when the
//   exact cross product is (no underflow: products of floats are multiples of
//   2^-298), so the exact cross is zero too, magcross 0, the angle finite, and
//   t_i is a zero vector. The filter skips the edge as well.
// - Direction. Each exact cross component is a difference of two exact
//   products rounded once to extended then to float: relative error 2^-24
//   (absolute 2^-150 when subnormal, negligible against |c| >= 1e-30), with no
//   cancellation loss, however small sin(theta) is. magcross, its reciprocal
//   and the scaling add a few 2^-24, so the unit vector is within 4e-7 of c/|c|.
// - Angle. cos_theta = dot / (mag1 mag2) carries the float roundings of mag1 and
//   mag2 (2^-24 each) and its own rounding to float (2^-25 near 1): it is within
//   1.5e-7 of the true cosine, and the clamp only moves it towards the truth.
//   The arc cosine moves by at most 1.5e-7 / sin(theta), and never more than
//   acos(1 - 1.5e-7) < 5.5e-4 near 0 or pi (the square-root behaviour there);
//   the double acos and its rounding to float add 2.4e-7. The polynomial angle
//   is within 2e-5 of the true one. So |t_i - a_i| < 5.7e-4 < 1e-3 for every
//   edge.
// - Sum. Each float addition errs by 2^-24 of a partial sum no longer than
//   k pi, in all < 1e-7 n^2; the final mag adds 2^-24 relative (2e-7 near
//   pi, within the spare 0.001). The filter's own double arithmetic, in
//   whatever order it adds (one edge or two at a time), errs by about 1e-15
//   relative.
// So |L - A| < 0.001 n + 1e-7 n^2, and the allowance has one edge's worth to
// spare. The worst case is reachable: an edge whose line passes through the
// point beyond its ends has cos_theta rounded to 1 - 2^-23 and an exact angle
// of 4.9e-4 where the true one is near 0, and a polygon can have several such
// edges whose errors point the same way. tests/geometry_filter_test.cpp
// searches for such inputs across the threshold: the approximate length there
// is off pi by more than a tenth of the allowance, on the wrong side, so a
// margin ten times smaller would give wrong answers. Edges where the point
// lies near the segment (sin(theta) < 1e-3, d < 0) are left to the exact
// rules anyway, as a margin where the exact term rests on last bits.
//
// The checks are what keeps the one case out where the exact length is not a
// sum of bounded terms: an edge whose reciprocal 1 / magcross overflows the
// float range (magcross below 2.9e-39). Its term is then an infinity in each
// nonzero component and NaN (0 * inf) in each zero one: with all three
// components nonzero the exact length is +inf and the answer 1, however far
// the other edges are from enclosing v; with one zero it is NaN and the answer
// 0. No approximation of angles can tell these apart, and none has to: such
// an edge has |c|^2 < 1e-77, below the 1e-60 of the checks, so the filter
// leaves it to the exact rules. (The far test in inside_filter.h meets the
// same overflow, and shows why there a component is always zero.)

#include "geometry/inside_filter.h"

#include "geometry/filter_lanes.h"
#include "geometry/vector_inline.h"

namespace {

// Squared-length range in which the exact rules stay in the normal float
// range: |v| in [1e-20, 1e15], |cross| in [1e-30, 1e30], reciprocal likewise.
constexpr double min_len2_limit = 1e-40;
constexpr double max_len2_limit = 1e30;
constexpr double min_cross2_limit = 1e-60;
// sin^2(theta) below which an edge seen from a point near its segment is left
// to the exact rules.
constexpr double near_edge_sin2_limit = 1e-6;

// Offsets v - p (as the exact rules form them: the same code, so the same
// float bits), widened to double, with their squared lengths; a lane each.
template <class L>
struct offsets {
    L x, y, z, n;
};

// The sums of the edge terms, a lane each, and the lanes that some check left
// to the exact rules (all ones there).
template <class L>
struct term_sums {
    L x, y, z, bad;
};

// Forms the squared lengths and marks the lanes outside {0} and
// [min_len2_limit, max_len2_limit], NaN and infinities included.
template <class L>
inline offsets<L> checked_offsets(L x, L y, L z, term_sums<L>* s) {
    const L n = x * x + y * y + z * z;
    const L zero = geom::lanes_splat<L>(0.0);
    const L too_long = geom::lanes_nle(n, geom::lanes_splat<L>(max_len2_limit));
    const L too_short = geom::lanes_and(geom::lanes_lt(n, geom::lanes_splat<L>(min_len2_limit)), geom::lanes_ne(n, zero));
    s->bad = geom::lanes_or(s->bad, geom::lanes_or(too_long, too_short));
    return {x, y, z, n};
}

// The term of an edge from offset a to offset b, a lane each, added to the
// sums; a lane the filter must leave to the exact rules is marked bad.
template <class L>
inline __attribute__((always_inline)) void add_edge_terms(const offsets<L>& a, const offsets<L>& b,
                                                          term_sums<L>* s) {
    const L zero = geom::lanes_splat<L>(0.0);
    const L cx = a.y * b.z - a.z * b.y;
    const L cy = a.z * b.x - a.x * b.z;
    const L cz = a.x * b.y - a.y * b.x;
    const L c2 = cx * cx + cy * cy + cz * cz;
    // Zero exactly when the cross product is (its components are multiples
    // of 2^-298, their squares far above the double underflow), and then the
    // exact term is zero: v1 or v2 zero, or the two parallel.
    const L is_zero = geom::lanes_eq(c2, zero);
    // Tiny but not zero: left to the exact rules.
    s->bad = geom::lanes_or(s->bad, geom::lanes_and_not(is_zero, geom::lanes_lt(c2, geom::lanes_splat<L>(min_cross2_limit))));
    const L d = a.x * b.x + a.y * b.y + a.z * b.z;
    // Near the edge's segment (cross product not zero): left to the exact rules.
    const L near = geom::lanes_and(geom::lanes_lt(d, zero),
                                   geom::lanes_lt(c2, geom::lanes_splat<L>(near_edge_sin2_limit) * (a.n * b.n)));
    s->bad = geom::lanes_or(s->bad, geom::lanes_and_not(is_zero, near));
    // A zero cross product gives 0/0 in the angle: its lane is cleared
    // bitwise, NaN included.
    const L k = geom::lanes_and_not(is_zero, geom::approx_angle_over(geom::lanes_sqrt(c2), d));
    s->x = s->x + cx * k;
    s->y = s->y + cy * k;
    s->z = s->z + cz * k;
}

// v - p as the exact rules form it, widened to double.
struct point_offset {
    double x, y, z;
};

inline point_offset offset_of(const Vector* v, const Vector* p) {
    Vector w;
    geom::sub(&w, v, p);
    return {w.x, w.y, w.z};
}

// One point, two edges at a time. Edge i runs from offset i to offset i + 1,
// offset 0 closing the outline; for an odd count one more edge from offset 0
// to itself pads the last pair: its cross product is zero, so it adds
// nothing. A nonzero corners is the count known in advance (the triangles of
// the corner test): the same arithmetic, unrolled.
template <class L, int corners>
bool length2_one(const Vector* poly, int size, const Vector* v, double* a2) {
    const int polysize = corners ? corners : size;
    if (polysize <= 0) {  // no edge: the exact length is 0
        *a2 = 0.0;
        return true;
    }
    const L zero = geom::lanes_splat<L>(0.0);
    term_sums<L> s = {zero, zero, zero, zero};
    const point_offset first = offset_of(v, &poly[0]);
    point_offset o_i = first;
    for (int i = 0; i < polysize; i += 2) {
        const point_offset o_j = i + 1 < polysize ? offset_of(v, &poly[i + 1]) : first;
        const point_offset o_k = i + 2 < polysize ? offset_of(v, &poly[i + 2]) : first;
        // Edges i and i + 1: from (o_i, o_j) to (o_j, o_k).
        const offsets<L> a = checked_offsets(geom::lanes_of<L>(o_i.x, o_j.x), geom::lanes_of<L>(o_i.y, o_j.y),
                                             geom::lanes_of<L>(o_i.z, o_j.z), &s);
        const offsets<L> b = checked_offsets(geom::lanes_of<L>(o_j.x, o_k.x), geom::lanes_of<L>(o_j.y, o_k.y),
                                             geom::lanes_of<L>(o_j.z, o_k.z), &s);
        add_edge_terms(a, b, &s);
        o_i = o_k;
    }
    if (geom::lanes_signs(s.bad) != 0) return false;
    const double tx = geom::lanes_lo(s.x) + geom::lanes_hi(s.x);
    const double ty = geom::lanes_lo(s.y) + geom::lanes_hi(s.y);
    const double tz = geom::lanes_lo(s.z) + geom::lanes_hi(s.z);
    *a2 = tx * tx + ty * ty + tz * tz;
    return true;
}

// Two points against one polygon, a point per lane: edge i of lane 0 is seen
// from p, of lane 1 from q.
template <class L, int corners>
void length2_two(const Vector* poly, int size, const Vector* p, const Vector* q, double a2[2], bool ok[2]) {
    const int polysize = corners ? corners : size;
    if (polysize <= 0) {
        a2[0] = a2[1] = 0.0;
        ok[0] = ok[1] = true;
        return;
    }
    const L zero = geom::lanes_splat<L>(0.0);
    term_sums<L> s = {zero, zero, zero, zero};
    auto get = [&](int j) {
        Vector u, w;
        geom::sub(&u, p, &poly[j]);
        geom::sub(&w, q, &poly[j]);
        return checked_offsets(geom::lanes_of<L>(u.x, w.x), geom::lanes_of<L>(u.y, w.y), geom::lanes_of<L>(u.z, w.z),
                               &s);
    };
    const offsets<L> first = get(0);
    offsets<L> a = first;
    for (int i = 0; i < polysize; i++) {
        const offsets<L> b = i + 1 < polysize ? get(i + 1) : first;
        add_edge_terms(a, b, &s);
        a = b;
    }
    const L len2 = s.x * s.x + s.y * s.y + s.z * s.z;
    a2[0] = geom::lanes_lo(len2);
    a2[1] = geom::lanes_hi(len2);
    const int m = geom::lanes_signs(s.bad);
    ok[0] = (m & 1) == 0;
    ok[1] = (m & 2) == 0;
}

}  // namespace

namespace geom {

bool filter_length2(const Vector* poly, int polysize, const Vector* v, double* a2) {
    return polysize == 3 ? length2_one<lanes, 3>(poly, 3, v, a2) : length2_one<lanes, 0>(poly, polysize, v, a2);
}

void filter_length2_two(const Vector* poly, int polysize, const Vector* p, const Vector* q, double a2[2],
                        bool ok[2]) {
    if (polysize == 3)
        length2_two<lanes, 3>(poly, 3, p, q, a2, ok);
    else
        length2_two<lanes, 0>(poly, polysize, p, q, a2, ok);
}

bool filter_length2_portable(const Vector* poly, int polysize, const Vector* v, double* a2) {
    return length2_one<lanes_portable, 0>(poly, polysize, v, a2);
}

void filter_length2_two_portable(const Vector* poly, int polysize, const Vector* p, const Vector* q,
                                 double a2[2], bool ok[2]) {
    length2_two<lanes_portable, 0>(poly, polysize, p, q, a2, ok);
}

}  // namespace geom

int poly_inside_filter(const Vector* poly, int polysize, const Vector* v) {
    if (polysize <= 0) return 0;  // the exact rules run no edge: length 0
    if (polysize == 3 && geom::far_from_triangle(poly, v)) return 0;
    double a2;
    if (!geom::filter_length2(poly, polysize, v, &a2)) return -1;
    return geom::filter_decide(polysize, a2);
}
