// Part 3.2: polygon inclusion test; Part 3.3: ear-clipping triangulation.

#include "geometry/triangulate.h"

#include "geometry/vector_inline.h"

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

int poly_inside(const Vector* poly, int polysize, const Vector* v) {
    // The float length against the double pi: a length of exactly 3.1415927
    // (the float nearest pi, above it) counts as inside.
    return static_cast<double>(poly_inside_length(poly, polysize, v)) > geom::pi_double ? 1 : 0;
}

int remove_triangle(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3, int* cut) {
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
        if (!poly_inside(poly, n, &center)) continue;

        // Corner test: no other corner (by index) inside the triangle.
        bool holds_corner = false;
        for (int j = 0; j < n; j++) {
            if (j == a || j == b || j == c) continue;
            if (poly_inside(tri, 3, &poly[j])) {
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
