#pragma once

#include "geometry/ieee_rules.h"

// Ear clipping with the filtered inclusion test, written once over a kind of
// lanes L (see filter_terms.h, whose rule on inclusion this header follows:
// templates on L only). triangulate.cpp makes it with the lanes every
// processor of its kind has; ear_cut_avx2.cpp with wider ones where the
// processor has them. Every answer is poly_inside_exact's, so each makes the
// same cuts.

#include "geometry/filter_terms.h"
#include "geometry/inside_filter.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"

namespace geom {

// poly_inside: the filter, and the exact rules where it is not certain.
template <class L>
inline int inside_filtered(const Vector* poly, int polysize, const Vector* v) {
    const int r = filter_answer<L>(poly, polysize, v);
    return r >= 0 ? r : poly_inside_exact(poly, polysize, v);
}

// The first of the corners pts[0, count) inside the triangle tri, or -1;
// the lanes past count repeat pts[0].
template <class L>
inline int first_inside(const Vector* tri, const Vector** pts, int count) {
    for (int k = count; k < L::width; k++) pts[k] = pts[0];
    double a2[L::width];
    bool ok[L::width];
    filter_length2_points<L, 3>(tri, 3, pts, a2, ok);
    for (int k = 0; k < count; k++) {
        const int r = ok[k] ? filter_decide(3, a2[k]) : -1;
        if (r > 0 || (r < 0 && poly_inside_exact(tri, 3, pts[k]))) return k;
    }
    return -1;
}

// The corner test of a candidate, fast form: the same answer as asking
// poly_inside of the triangle at every other corner. The far test's range
// check is made once per call (in_range) and its ball once per candidate; the
// corners that are not far go through the filter L::width at a time. Every
// answer is a pure function of its inputs, so the order of the questions does
// not matter, only that any corner inside fails the candidate.
template <class L>
bool holds_corner(const Vector* poly, int n, const Vector* tri, int a, int b, int c, bool in_range) {
    far_sphere ball{};
    if (in_range) ball = far_ball(tri);
    const Vector* pending[L::width];
    int count = 0;
    for (int j = 0; j < n; j++) {
        if (j == a || j == b || j == c) continue;
        if (in_range && is_far(&ball, &poly[j])) continue;
        pending[count++] = &poly[j];
        if (count == L::width) {
            if (first_inside<L>(tri, pending, count) >= 0) return true;
            count = 0;
        }
    }
    return count > 0 && first_inside<L>(tri, pending, count) >= 0;
}

// remove_triangle (triangulate.h) with the filter on lanes L, or with the
// exact rules alone when Fast is false.
template <class L, bool Fast>
int cut_ear(Vector* poly, int* corner, int* polysize, int out[3]) {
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
    const bool in_range = Fast && far_test_range(poly, n);
    for (int i = 0; i < n; i++) {
        const int a = i;
        const int b = (i + 1) % n;
        const int c = (i + 2) % n;
        copy(&tri[0], &poly[a]);
        copy(&tri[1], &poly[b]);
        copy(&tri[2], &poly[c]);

        init(&center, 0.0f, 0.0f, 0.0f);
        add(&center, &center, &tri[0]);
        add(&center, &center, &tri[1]);
        add(&center, &center, &tri[2]);
        scale(&center, one_third);

        // Centroid test.
        if (!(Fast ? inside_filtered<L>(poly, n, &center) : poly_inside_exact(poly, n, &center))) continue;

        // Corner test: no other corner (by index) inside the triangle.
        bool held = false;
        if (Fast) {
            held = holds_corner<L>(poly, n, tri, a, b, c, in_range);
        } else {
            for (int j = 0; j < n; j++) {
                if (j == a || j == b || j == c) continue;
                if (poly_inside_exact(tri, 3, &poly[j])) {
                    held = true;
                    break;
                }
            }
        }
        if (held) continue;

        // Cut: the ear's middle corner goes, the rest closes up.
        out[0] = corner[a];
        out[1] = corner[b];
        out[2] = corner[c];
        *polysize = n - 1;
        for (int j = b; j <= n - 2; j++) {
            copy(&poly[j], &poly[j + 1]);
            corner[j] = corner[j + 1];
        }
        return 1;
    }
    return 0;
}

}  // namespace geom
