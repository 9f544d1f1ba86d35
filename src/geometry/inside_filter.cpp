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
#include "geometry/filter_terms.h"
#include "geometry/vector_inline.h"

namespace geom {

bool filter_length2(const Vector* poly, int polysize, const Vector* v, double* a2) {
    return polysize == 3 ? filter_length2_edges<lanes, 3>(poly, 3, v, a2)
                         : filter_length2_edges<lanes, 0>(poly, polysize, v, a2);
}

void filter_length2_two(const Vector* poly, int polysize, const Vector* p, const Vector* q, double a2[2],
                        bool ok[2]) {
    const Vector* pts[2] = {p, q};
    if (polysize == 3)
        filter_length2_points<lanes, 3>(poly, 3, pts, a2, ok);
    else
        filter_length2_points<lanes, 0>(poly, polysize, pts, a2, ok);
}

bool filter_length2_portable(const Vector* poly, int polysize, const Vector* v, double* a2) {
    return filter_length2_edges<lanes_portable, 0>(poly, polysize, v, a2);
}

void filter_length2_two_portable(const Vector* poly, int polysize, const Vector* p, const Vector* q,
                                 double a2[2], bool ok[2]) {
    const Vector* pts[2] = {p, q};
    filter_length2_points<lanes_portable, 0>(poly, polysize, pts, a2, ok);
}

}  // namespace geom

int poly_inside_filter(const Vector* poly, int polysize, const Vector* v) {
    return geom::filter_answer<geom::lanes>(poly, polysize, v);
}
