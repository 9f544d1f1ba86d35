// The angle-sum inclusion test and ear clipping built on it.

#include "geometry/triangulate.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
            // The reciprocal with 64 bits rounded to float is the float
            // reciprocal: 64 >= 2 * 24 + 2.
            const float recip = 1.0f / magcross;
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
//   k pi, in all < 1e-7 n^2; the final vect_mag adds 2^-24 relative. The
//   filter's own double arithmetic, in whatever order it adds (one edge or two
//   at a time), errs by about 1e-15 relative.
// tests/geometry_filter_test.cpp measures these bounds (worst term seen: 5e-4).
// The allowance of 0.01 per edge is ten times the bound per edge. Edges where
// the point lies near the segment (sin(theta) < 1e-3, d < 0) are left to the
// exact rules anyway, as a margin where the exact term rests on last bits.

namespace {

// Squared-length range in which the exact rules stay in the normal float
// range: |v| in [1e-20, 1e15], |cross| in [1e-30, 1e30], reciprocal likewise.
constexpr double min_len2_limit = 1e-40;
constexpr double max_len2_limit = 1e30;
constexpr double min_cross2_limit = 1e-60;
// sin^2(theta) below which an edge seen from a point near its segment is left
// to the exact rules.
constexpr double near_edge_sin2_limit = 1e-6;

// v - p as the exact rules form it (the same code, so the same float bits),
// widened to double, with its squared length. False when the squared length
// is outside {0} and [min_len2_limit, max_len2_limit] (NaN and infinities included).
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
    return o->n <= max_len2_limit && (o->n >= min_len2_limit || o->n == 0.0);
}

// The filter's sum, one edge at a time. Returns -1 when an edge is left to
// the exact rules, else 0 with the approximate length squared in *a2.
int filter_sum_scalar(const Vector* poly, int polysize, const Vector* v, double* a2) {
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
        if (c2 < min_cross2_limit) {
            // Zero exactly when the cross product is (its components are
            // multiples of 2^-298, their squares far above the double
            // underflow), and then the exact term is zero: v1 or v2 zero, or
            // the two parallel.
            if (c2 == 0.0) continue;
            return -1;
        }
        const double d = a.x * b.x + a.y * b.y + a.z * b.z;
        if (d < 0.0 && c2 < near_edge_sin2_limit * (a.n * b.n)) return -1;
        const double k = geom::approx_angle_over(std::sqrt(c2), d);
        sx += cx * k;
        sy += cy * k;
        sz += cz * k;
    }
    *a2 = sx * sx + sy * sy + sz * sz;
    return 0;
}

#if defined(__SSE2__)
// The same sum two edges at a time (SSE2, part of every x86-64 processor):
// the same checks and the same formulas lane by lane, only the order of the
// final additions differs (a few double roundings, nothing the margin notices).
// Edge i runs from offset i to offset i + 1, offset 0 closing the outline; for
// an odd count one more edge from offset 0 to itself pads the last pair: its
// cross product is zero, so it adds nothing. lanes with a zero cross product
// (0/0 in the angle formula) are cleared bitwise, NaN included.

// Two edges' terms, a lane each, added to the sums: each edge runs from the
// offset (ax, ay, az) to (bx, by, bz), whose squared lengths are an and bn. A
// lane the filter must leave to the exact rules is marked in *bad.
inline __attribute__((always_inline)) void add_edge_terms_sse2(__m128d ax, __m128d ay, __m128d az, __m128d an,
                                                               __m128d bx, __m128d by, __m128d bz, __m128d bn,
                                                               __m128d* sx, __m128d* sy, __m128d* sz, __m128d* bad) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d min_cross2 = _mm_set1_pd(min_cross2_limit);
    const __m128d near_sin2 = _mm_set1_pd(near_edge_sin2_limit);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d pi = _mm_set1_pd(geom::filter_pi);
    const __m128d half_pi = _mm_set1_pd(geom::filter_half_pi);
    const __m128d c1 = _mm_set1_pd(0.9998660), c3 = _mm_set1_pd(-0.3302995), c5 = _mm_set1_pd(0.1801410),
                  c7 = _mm_set1_pd(-0.0851330), c9 = _mm_set1_pd(0.0208351);
    const __m128d cx = _mm_sub_pd(_mm_mul_pd(ay, bz), _mm_mul_pd(az, by));
    const __m128d cy = _mm_sub_pd(_mm_mul_pd(az, bx), _mm_mul_pd(ax, bz));
    const __m128d cz = _mm_sub_pd(_mm_mul_pd(ax, by), _mm_mul_pd(ay, bx));
    const __m128d c2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(cx, cx), _mm_mul_pd(cy, cy)), _mm_mul_pd(cz, cz));
    const __m128d is_zero = _mm_cmpeq_pd(c2, zero);
    // Tiny but not zero: left to the exact rules.
    *bad = _mm_or_pd(*bad, _mm_andnot_pd(is_zero, _mm_cmplt_pd(c2, min_cross2)));
    const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, bx), _mm_mul_pd(ay, by)), _mm_mul_pd(az, bz));
    const __m128d d_neg = _mm_cmplt_pd(d, zero);
    // Near the edge's segment (cross product not zero): left to the exact rules.
    const __m128d near = _mm_and_pd(d_neg, _mm_cmplt_pd(c2, _mm_mul_pd(near_sin2, _mm_mul_pd(an, bn))));
    *bad = _mm_or_pd(*bad, _mm_andnot_pd(is_zero, near));
    // geom::approx_angle_over, lane by lane.
    const __m128d s = _mm_sqrt_pd(c2);
    const __m128d ad = _mm_andnot_pd(sign, d);
    const __m128d s_big = _mm_cmpgt_pd(s, ad);
    const __m128d mx = _mm_or_pd(_mm_and_pd(s_big, s), _mm_andnot_pd(s_big, ad));
    const __m128d mn = _mm_or_pd(_mm_and_pd(s_big, ad), _mm_andnot_pd(s_big, s));
    const __m128d inv = _mm_div_pd(one, _mm_mul_pd(s, mx));
    const __m128d t = _mm_mul_pd(_mm_mul_pd(mn, s), inv);
    const __m128d t2 = _mm_mul_pd(t, t);
    __m128d p = _mm_add_pd(c7, _mm_mul_pd(t2, c9));
    p = _mm_add_pd(c5, _mm_mul_pd(t2, p));
    p = _mm_add_pd(c3, _mm_mul_pd(t2, p));
    p = _mm_add_pd(c1, _mm_mul_pd(t2, p));
    p = _mm_mul_pd(t, p);
    const __m128d ang = _mm_or_pd(_mm_and_pd(s_big, _mm_sub_pd(half_pi, p)), _mm_andnot_pd(s_big, p));
    const __m128d theta = _mm_or_pd(_mm_and_pd(d_neg, _mm_sub_pd(pi, ang)), _mm_andnot_pd(d_neg, ang));
    const __m128d k = _mm_andnot_pd(is_zero, _mm_mul_pd(_mm_mul_pd(theta, mx), inv));
    *sx = _mm_add_pd(*sx, _mm_mul_pd(cx, k));
    *sy = _mm_add_pd(*sy, _mm_mul_pd(cy, k));
    *sz = _mm_add_pd(*sz, _mm_mul_pd(cz, k));
}

int filter_sum_sse2(const Vector* poly, int polysize, const Vector* v, double* a2) {
    // Offset j (v - p[j], as the exact rules form it) in the low lanes of x,
    // y, z; j >= polysize gives offset 0 again (the closing edge, the padding).
    struct lanes {
        __m128d x, y, z;
    };
    Vector w;
    geom::sub(&w, v, &poly[0]);
    const lanes first = {_mm_set_sd(w.x), _mm_set_sd(w.y), _mm_set_sd(w.z)};
    auto get = [&](int j) -> lanes {
        if (j >= polysize) return first;
        Vector u;
        geom::sub(&u, v, &poly[j]);
        return lanes{_mm_set_sd(u.x), _mm_set_sd(u.y), _mm_set_sd(u.z)};
    };
    const __m128d zero = _mm_setzero_pd();
    __m128d sx = zero, sy = zero, sz = zero, bad = zero;
    const __m128d max_len2 = _mm_set1_pd(max_len2_limit);
    const __m128d min_len2 = _mm_set1_pd(min_len2_limit);
    lanes o_i = first;
    for (int i = 0; i < polysize; i += 2) {
        const lanes o_j = get(i + 1), o_k = get(i + 2);
        // Edges i and i + 1: from (o_i, o_j) to (o_j, o_k).
        const __m128d ax = _mm_unpacklo_pd(o_i.x, o_j.x), ay = _mm_unpacklo_pd(o_i.y, o_j.y),
                      az = _mm_unpacklo_pd(o_i.z, o_j.z);
        const __m128d bx = _mm_unpacklo_pd(o_j.x, o_k.x), by = _mm_unpacklo_pd(o_j.y, o_k.y),
                      bz = _mm_unpacklo_pd(o_j.z, o_k.z);
        o_i = o_k;
        const __m128d an = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az));
        const __m128d bn = _mm_add_pd(_mm_add_pd(_mm_mul_pd(bx, bx), _mm_mul_pd(by, by)), _mm_mul_pd(bz, bz));
        // Offsets out of range (NaN and infinities fail the first compare).
        bad = _mm_or_pd(bad, _mm_cmpnle_pd(an, max_len2));
        bad = _mm_or_pd(bad, _mm_cmpnle_pd(bn, max_len2));
        bad = _mm_or_pd(bad, _mm_and_pd(_mm_cmplt_pd(an, min_len2), _mm_cmpneq_pd(an, zero)));
        bad = _mm_or_pd(bad, _mm_and_pd(_mm_cmplt_pd(bn, min_len2), _mm_cmpneq_pd(bn, zero)));
        add_edge_terms_sse2(ax, ay, az, an, bx, by, bz, bn, &sx, &sy, &sz, &bad);
    }
    if (_mm_movemask_pd(bad) != 0) return -1;
    alignas(16) double lx[2], ly[2], lz[2];
    _mm_store_pd(lx, sx);
    _mm_store_pd(ly, sy);
    _mm_store_pd(lz, sz);
    const double tx = lx[0] + lx[1], ty = ly[0] + ly[1], tz = lz[0] + lz[1];
    *a2 = tx * tx + ty * ty + tz * tz;
    return 0;
}

// Two points against one polygon, a point per lane: edge i of lane 0 is seen
// from p, of lane 1 from q, with the same checks and formulas as above. On
// return ok[k] tells whether lane k's sum is valid (no check failed) and a2[k]
// holds its approximate length squared.
void filter_sum_sse2_two(const Vector* poly, int polysize, const Vector* p, const Vector* q, double a2[2],
                         bool ok[2]) {
    auto get = [&](int j, __m128d* x, __m128d* y, __m128d* z) {
        Vector u, w;
        geom::sub(&u, p, &poly[j]);
        geom::sub(&w, q, &poly[j]);
        *x = _mm_set_pd(w.x, u.x);
        *y = _mm_set_pd(w.y, u.y);
        *z = _mm_set_pd(w.z, u.z);
    };
    const __m128d zero = _mm_setzero_pd();
    const __m128d max_len2 = _mm_set1_pd(max_len2_limit);
    const __m128d min_len2 = _mm_set1_pd(min_len2_limit);
    __m128d sx = zero, sy = zero, sz = zero, bad = zero;
    __m128d fx, fy, fz;
    get(0, &fx, &fy, &fz);
    __m128d ax = fx, ay = fy, az = fz;
    __m128d an = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az));
    bad = _mm_or_pd(bad, _mm_cmpnle_pd(an, max_len2));
    bad = _mm_or_pd(bad, _mm_and_pd(_mm_cmplt_pd(an, min_len2), _mm_cmpneq_pd(an, zero)));
    const __m128d fn = an;
    for (int i = 0; i < polysize; i++) {
        __m128d bx, by, bz, bn;
        if (i + 1 < polysize) {
            get(i + 1, &bx, &by, &bz);
            bn = _mm_add_pd(_mm_add_pd(_mm_mul_pd(bx, bx), _mm_mul_pd(by, by)), _mm_mul_pd(bz, bz));
            bad = _mm_or_pd(bad, _mm_cmpnle_pd(bn, max_len2));
            bad = _mm_or_pd(bad, _mm_and_pd(_mm_cmplt_pd(bn, min_len2), _mm_cmpneq_pd(bn, zero)));
        } else {
            bx = fx;
            by = fy;
            bz = fz;
            bn = fn;
        }
        add_edge_terms_sse2(ax, ay, az, an, bx, by, bz, bn, &sx, &sy, &sz, &bad);
        ax = bx;
        ay = by;
        az = bz;
        an = bn;
    }
    const __m128d len2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(sx, sx), _mm_mul_pd(sy, sy)), _mm_mul_pd(sz, sz));
    _mm_storeu_pd(a2, len2);
    const int m = _mm_movemask_pd(bad);
    ok[0] = (m & 1) == 0;
    ok[1] = (m & 2) == 0;
}
#endif

}  // namespace

namespace {

// The decision from the approximate length squared.
int filter_decide(int polysize, double a2) {
    const double margin = geom::filter_allowance(polysize);
    const double hi = geom::filter_pi + margin;
    const double lo = geom::filter_pi - margin;
    if (a2 > hi * hi) return 1;
    if (lo > 0.0 && a2 < lo * lo) return 0;
    return -1;
}

}  // namespace

int poly_inside_filter(const Vector* poly, int polysize, const Vector* v) {
    if (polysize <= 0) return 0;  // the exact rules run no edge: length 0
    if (polysize == 3 && geom::far_from_triangle(poly, v)) return 0;
    double a2;
#if defined(__SSE2__)
    if (filter_sum_sse2(poly, polysize, v, &a2) < 0) return -1;
#else
    if (filter_sum_scalar(poly, polysize, v, &a2) < 0) return -1;
#endif
    return filter_decide(polysize, a2);
}

int poly_inside_filter_portable(const Vector* poly, int polysize, const Vector* v) {
    if (polysize <= 0) return 0;
    if (polysize == 3 && geom::far_from_triangle(poly, v)) return 0;
    double a2;
    if (filter_sum_scalar(poly, polysize, v, &a2) < 0) return -1;
    return filter_decide(polysize, a2);
}

int poly_inside(const Vector* poly, int polysize, const Vector* v) {
    const int r = poly_inside_filter(poly, polysize, v);
    return r >= 0 ? r : poly_inside_exact(poly, polysize, v);
}

namespace {

// Both points through the filter together, without the far test; the exact
// rules for a point the filter leaves undecided.
void inside_two_no_far(const Vector* poly, int polysize, const Vector* p, const Vector* q, int out[2]) {
    if (polysize <= 0) {
        out[0] = out[1] = 0;
        return;
    }
#if defined(__SSE2__)
    double a2[2];
    bool ok[2];
    filter_sum_sse2_two(poly, polysize, p, q, a2, ok);
    const int r0 = ok[0] ? filter_decide(polysize, a2[0]) : -1;
    const int r1 = ok[1] ? filter_decide(polysize, a2[1]) : -1;
#else
    double a2;
    const int r0 = filter_sum_scalar(poly, polysize, p, &a2) < 0 ? -1 : filter_decide(polysize, a2);
    const int r1 = filter_sum_scalar(poly, polysize, q, &a2) < 0 ? -1 : filter_decide(polysize, a2);
#endif
    out[0] = r0 >= 0 ? r0 : poly_inside_exact(poly, polysize, p);
    out[1] = r1 >= 0 ? r1 : poly_inside_exact(poly, polysize, q);
}

}  // namespace

void poly_inside_two(const Vector* poly, int polysize, const Vector* p, const Vector* q, int out[2]) {
    // The far test first, point by point (it answers only 0).
    const bool far_p = polysize == 3 && geom::far_from_triangle(poly, p);
    const bool far_q = polysize == 3 && geom::far_from_triangle(poly, q);
    if (far_p || far_q) {
        out[0] = far_p ? 0 : poly_inside(poly, polysize, p);
        out[1] = far_q ? 0 : poly_inside(poly, polysize, q);
        return;
    }
    inside_two_no_far(poly, polysize, p, q, out);
}

// ---------------------------------------------------------------- ear clipping

namespace {

// The corner test of a candidate, fast form: the same answer as asking
// poly_inside of the triangle at every other corner. The far test's range
// check is made once per call (in_range) and its ball once per candidate; the
// corners that are not far go through the filter two at a time. Every answer
// is a pure function of its inputs, so the order of the questions does not
// matter, only that any corner inside fails the candidate.
bool holds_corner_fast(const Vector* poly, int n, const Vector* tri, int a, int b, int c, bool in_range) {
    geom::far_sphere ball{};
    if (in_range) ball = geom::far_ball(tri);
    int pending = -1;
    for (int j = 0; j < n; j++) {
        if (j == a || j == b || j == c) continue;
        if (in_range && geom::is_far(&ball, &poly[j])) continue;
        if (pending < 0) {
            pending = j;
            continue;
        }
        int r[2];
        inside_two_no_far(tri, 3, &poly[pending], &poly[j], r);
        pending = -1;
        if (r[0] || r[1]) return true;
    }
    if (pending >= 0) {
        double a2;
#if defined(__SSE2__)
        const int f = filter_sum_sse2(tri, 3, &poly[pending], &a2) < 0 ? -1 : filter_decide(3, a2);
#else
        const int f = filter_sum_scalar(tri, 3, &poly[pending], &a2) < 0 ? -1 : filter_decide(3, a2);
#endif
        return (f >= 0 ? f : poly_inside_exact(tri, 3, &poly[pending])) != 0;
    }
    return false;
}

template <int (*Inside)(const Vector*, int, const Vector*), bool Fast>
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
    const bool in_range = Fast && geom::far_test_range(poly, n);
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
        if (Fast) {
            holds_corner = holds_corner_fast(poly, n, tri, a, b, c, in_range);
        } else {
            for (int j = 0; j < n; j++) {
                if (j == a || j == b || j == c) continue;
                if (Inside(tri, 3, &poly[j])) {
                    holds_corner = true;
                    break;
                }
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
    return remove_triangle_with<poly_inside, true>(poly, polysize, v1, v2, v3, cut);
}

int remove_triangle_exact(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3, int* cut) {
    return remove_triangle_with<poly_inside_exact, false>(poly, polysize, v1, v2, v3, cut);
}
