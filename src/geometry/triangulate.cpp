// The angle-sum inclusion test and ear clipping built on it.

#include "geometry/triangulate.h"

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

// ---------------------------------------------------------------- the filtered test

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
    double a2[2];
    bool ok[2];
    geom::filter_length2_two(poly, polysize, p, q, a2, ok);
    const int r0 = ok[0] ? geom::filter_decide(polysize, a2[0]) : -1;
    const int r1 = ok[1] ? geom::filter_decide(polysize, a2[1]) : -1;
    out[0] = r0 >= 0 ? r0 : poly_inside_exact(poly, polysize, p);
    out[1] = r1 >= 0 ? r1 : poly_inside_exact(poly, polysize, q);
}

}  // namespace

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
        const int f = geom::filter_length2(tri, 3, &poly[pending], &a2) ? geom::filter_decide(3, a2) : -1;
        return (f >= 0 ? f : poly_inside_exact(tri, 3, &poly[pending])) != 0;
    }
    return false;
}

template <int (*Inside)(const Vector*, int, const Vector*), bool Fast>
int remove_triangle_with(Vector* poly, int* corner, int* polysize, int out[3]) {
    const int n = *polysize;
    if (n < 3) return 0;
    if (n == 3) {
        out[0] = corner[0];
        out[1] = corner[1];
        out[2] = corner[2];
        *polysize = 0;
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

        // Cut: the ear's middle corner goes, the rest closes up.
        out[0] = corner[a];
        out[1] = corner[b];
        out[2] = corner[c];
        *polysize = n - 1;
        for (int j = b; j <= n - 2; j++) {
            geom::copy(&poly[j], &poly[j + 1]);
            corner[j] = corner[j + 1];
        }
        return 1;
    }
    return 0;
}

}  // namespace

int remove_triangle(Vector* poly, int* corner, int* polysize, int tri[3]) {
    return remove_triangle_with<poly_inside, true>(poly, corner, polysize, tri);
}

int remove_triangle_exact(Vector* poly, int* corner, int* polysize, int tri[3]) {
    return remove_triangle_with<poly_inside_exact, false>(poly, corner, polysize, tri);
}
