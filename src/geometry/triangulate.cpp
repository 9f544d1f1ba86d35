// Part 3.2: polygon inclusion test; Part 3.3: ear-clipping triangulation.

#include "geometry/triangulate.h"

#include <cmath>

#include "geometry/inside_filter.h"
#include "geometry/vector_inline.h"

// ---------------------------------------------------------------- exact rules

float poly_inside_length(const Vector* poly, int polysize, const Vector* v) {
    Vector sum, v1, v2, cross;
    float magcross;
    geom::init(&sum, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < polysize; i++) {
        geom::sub(&v1, v, &poly[i]);
        geom::sub(&v2, v, &poly[(i + 1) % polysize]);
        geom::cross(&cross, &v1, &v2);
        magcross = geom::mag(&cross);
        if (magcross > 0.0f) {
            // The reciprocal at extended precision, rounded to float.
            const float recip = static_cast<float>(1.0L / static_cast<geom::ext>(magcross));
            geom::scale(&cross, recip);
        }
        geom::scale(&cross, geom::angle(&v1, &v2));
        geom::add(&sum, &sum, &cross);
    }
    return geom::mag(&sum);
}

int poly_inside_exact(const Vector* poly, int polysize, const Vector* v) {
    // The float length against the double pi: a length of exactly 3.1415927
    // (the float nearest pi, above it) counts as inside.
    return static_cast<double>(poly_inside_length(poly, polysize, v)) > geom::pi_double ? 1 : 0;
}

// ---------------------------------------------------------------- the filter
//
// Notation: for edge i the exact rules form the float vectors v1 = v - p[i] and
// v2 = v - p[i+1], and the term t_i = round(round(cross / |cross|) * angle),
// which they add up in float into sum; the answer is |sum| > pi. The filter
// forms the same v1 and v2 (the same code, so the same bits), then in double
// the cross product c and dot product d of those float vectors (both exact up
// to one double rounding: the products of two floats are exact in double), the
// angle theta' = atan2(|c|, d) by a polynomial, and A = |sum of c/|c| theta'|.
// It answers only when |A - pi| exceeds the allowance 0.01 n + 0.01 (+ 1e-7 n^2),
// n the number of edges; otherwise the exact rules run.
//
// Why |L - A| stays far below the allowance (L the exact length), for edges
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
//   acos(1 - 1.5e-7) < 6e-4 near 0 or pi (the square-root behaviour there);
//   the double acos and its rounding to float add 2.4e-7. The polynomial angle
//   is within 2e-5 of the true one. So |t_i - a_i| < 1e-3 for every edge.
// - Sum. Each float addition errs by 2^-24 of a partial sum no longer than
//   k pi, in all < 1e-7 n^2; the final vect_mag adds 2^-24 relative.
// The allowance of 0.01 per edge is ten times the bound per edge. Edges where
// the point lies near the segment (sin(theta) < 1e-3, d < 0) are left to the
// exact rules anyway, as a margin where the exact term rests on last bits.

namespace {

// Squared-length range in which the exact rules stay in the normal float
// range: |v| in [1e-20, 1e15], |cross| in [1e-30, 1e30], reciprocal likewise.
constexpr double kMinLen2 = 1e-40;
constexpr double kMaxLen2 = 1e30;
constexpr double kMinCross2 = 1e-60;
// sin^2(theta) below which an edge seen from a point near its segment is left
// to the exact rules.
constexpr double kNearEdgeSin2 = 1e-6;

}  // namespace

namespace {

// v - p as the exact rules form it (the same code, so the same float bits),
// widened to double, with its squared length. False when the squared length
// is outside {0} and [kMinLen2, kMaxLen2] (NaN and infinities included).
struct Offset {
    double x, y, z, n;
};

inline bool offset(const Vector* v, const Vector* p, Offset* o) {
    Vector w;
    geom::sub(&w, v, p);
    o->x = w.x;
    o->y = w.y;
    o->z = w.z;
    o->n = o->x * o->x + o->y * o->y + o->z * o->z;
    return o->n <= kMaxLen2 && (o->n >= kMinLen2 || o->n == 0.0);
}

}  // namespace

int poly_inside_filter(const Vector* poly, int polysize, const Vector* v) {
    if (polysize <= 0) return 0;  // the exact rules run no edge: length 0
    if (polysize == 3 && geom::far_from_triangle(poly, v)) return 0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    // v - p[0] is the v1 of edge 0 and the v2 of the last edge.
    Offset first, a, b;
    if (!offset(v, &poly[0], &first)) return -1;
    a = first;
    for (int i = 0; i < polysize; i++, a = b) {
        if (i + 1 < polysize) {
            if (!offset(v, &poly[i + 1], &b)) return -1;
        } else {
            b = first;
        }
        const double cx = a.y * b.z - a.z * b.y;
        const double cy = a.z * b.x - a.x * b.z;
        const double cz = a.x * b.y - a.y * b.x;
        const double c2 = cx * cx + cy * cy + cz * cz;
        if (c2 < kMinCross2) {
            // Zero exactly when the cross product is (its components are
            // multiples of 2^-298, their squares far above the double
            // underflow), and then the exact term is zero: v1 or v2 zero, or
            // the two parallel.
            if (c2 == 0.0) continue;
            return -1;
        }
        const double d = a.x * b.x + a.y * b.y + a.z * b.z;
        if (d < 0.0 && c2 < kNearEdgeSin2 * (a.n * b.n)) return -1;
        const double k = geom::approx_angle_over(std::sqrt(c2), d);
        sx += cx * k;
        sy += cy * k;
        sz += cz * k;
    }
    const double a2 = sx * sx + sy * sy + sz * sz;
    const double margin = geom::filter_allowance(polysize);
    const double hi = geom::filter_pi + margin;
    const double lo = geom::filter_pi - margin;
    if (a2 > hi * hi) return 1;
    if (lo > 0.0 && a2 < lo * lo) return 0;
    return -1;
}

int poly_inside(const Vector* poly, int polysize, const Vector* v) {
    const int r = poly_inside_filter(poly, polysize, v);
    return r >= 0 ? r : poly_inside_exact(poly, polysize, v);
}

// ---------------------------------------------------------------- ear clipping

namespace {

template <int (*Inside)(const Vector*, int, const Vector*)>
int remove_triangle_with(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3, int* cut) {
    const int n = *polysize;
    if (n < 3) return 0;
    if (n == 3) {
        geom::copy(v1, &poly[0]);
        geom::copy(v2, &poly[1]);
        geom::copy(v3, &poly[2]);
        *polysize = 0;
        if (cut) *cut = -1;
        return 1;
    }
    Vector tri[3];
    Vector center;
    for (int i = 0; i < n; i++) {
        const int a = i;
        const int b = (i + 1) % n;
        const int c = (i + 2) % n;
        geom::copy(&tri[0], &poly[a]);
        geom::copy(&tri[1], &poly[b]);
        geom::copy(&tri[2], &poly[c]);

        geom::init(&center, 0.0f, 0.0f, 0.0f);
        geom::add(&center, &center, &tri[0]);
        geom::add(&center, &center, &tri[1]);
        geom::add(&center, &center, &tri[2]);
        geom::scale(&center, geom::one_third);

        // Centroid test.
        if (!Inside(poly, n, &center)) continue;

        // Corner test: no other corner (by index) inside the triangle.
        bool holds_corner = false;
        for (int j = 0; j < n; j++) {
            if (j == a || j == b || j == c) continue;
            if (Inside(tri, 3, &poly[j])) {
                holds_corner = true;
                break;
            }
        }
        if (holds_corner) continue;

        // Cut.
        geom::copy(v1, &tri[0]);
        geom::copy(v2, &tri[1]);
        geom::copy(v3, &tri[2]);
        *polysize = n - 1;
        for (int j = b; j <= n - 2; j++) geom::copy(&poly[j], &poly[j + 1]);
        if (cut) *cut = b;
        return 1;
    }
    return 0;
}

}  // namespace

int remove_triangle(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3, int* cut) {
    return remove_triangle_with<poly_inside>(poly, polysize, v1, v2, v3, cut);
}

int remove_triangle_exact(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3, int* cut) {
    return remove_triangle_with<poly_inside_exact>(poly, polysize, v1, v2, v3, cut);
}
