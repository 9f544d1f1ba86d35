#pragma once

// The double-precision approximation behind the fast path of poly_inside
// (triangulate.cpp), exposed so that tests can measure it against the exact
// rules term by term.

#include <algorithm>
#include <cmath>

#include "geometry/vector.h"

namespace geom {

inline constexpr double filter_pi = 3.141592653589793;
inline constexpr double filter_half_pi = 1.5707963267948966;

// Arctangent on [0, 1]: Abramowitz and Stegun 4.4.47, a degree-9 odd
// polynomial. A&S quote an error of 1e-5; with these seven-digit coefficients
// it is 1.15e-5 at worst on [0, 1] (measured on a dense grid by
// tests/geometry_filter_test.cpp), so the bound used is 2e-5.
inline double atan_unit(double t) {
    const double t2 = t * t;
    return t * (0.9998660 + t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
}

inline constexpr double atan_unit_error = 2e-5;

// The angle in [0, pi] between two vectors from the length s > 0 of their
// cross product and their dot product d (the same scale): atan2(s, d) with the
// polynomial above, within atan_unit_error plus a few double roundings.
inline double approx_angle(double s, double d) {
    const double ad = std::fabs(d);
    const double a = s <= ad ? atan_unit(s / ad) : filter_half_pi - atan_unit(ad / s);
    return d < 0 ? filter_pi - a : a;
}

// The same angle divided by s, with one division and no branch on the octant:
// the term of an edge is its cross product times this.
inline double approx_angle_over(double s, double d) {
    const double ad = std::fabs(d);
    const double mx = ad > s ? ad : s;
    const double mn = ad > s ? s : ad;
    const double inv = 1.0 / (s * mx);
    const double p = atan_unit(mn * s * inv);  // atan(mn / mx)
    const double a = s > ad ? filter_half_pi - p : p;
    const double theta = d < 0 ? filter_pi - a : a;
    return theta * mx * inv;  // theta / s
}

// The decision margin for a polygon of n edges: 0.01 per edge plus 0.01, plus
// a bound on the float accumulation of the exact sum (see triangulate.cpp).
inline double filter_allowance(int n) {
    const double dn = n;
    return 0.01 * (dn + 1.0) + 1e-7 * dn * dn;
}

// A point far from a triangle. The corner test asks whether a corner lies in
// a triangle of three consecutive corners; most corners are far from it, and
// then the answer is 0 without any angle. Let m be any point, R the largest
// distance from m to the three corners and D = |v - m| > R. Every edge then
// subtends at v an angle of at most 2 asin(R / D), and the exact term of each
// edge is no longer than that angle plus 1.2e-3: the float rounding of v1 and
// v2 turns them by 1.2e-7, the exact angle is within 5.6e-4 + 2.4e-7 of the
// true one (see triangulate.cpp), and the normalised cross product is no longer than
// 1 + 4e-7 when magcross >= 1e-30; when magcross is smaller the true angle is
// below 1e-19 (|v1|, |v2| > 0.53 D >= 5e-6 below), the exact angle at most
// 5.6e-4 and the normalised vector at most 2 long (magcross >= the smallest
// subnormal, within half of it of the components' length), or the reciprocal
// overflows and the length is NaN, which is also answered 0. The float
// additions and the final vect_mag add 2e-6 relative. So the exact length is
// below (1 + 2e-6) * 3 * (2 asin(R / D) + 1.2e-3), which is below pi - 0.01
// as soon as R / D <= 0.498, D^2 >= 4.032 R^2. The test asks D^2 > 4.5 R^2
// (double rounding of m, R and D is ~1e-15 relative), with every coordinate
// finite and at most 1e14 in size (so |v1|^2, |v2|^2 <= 1e30) and D^2 >= 1e-10.
inline constexpr double far_max_coord = 1e14;
inline constexpr double far_min_dist2 = 1e-10;
inline constexpr double far_ratio2 = 4.5;

// Every coordinate finite and at most far_max_coord in size (NaN fails).
inline bool far_test_range(const Vector* p, int n) {
    for (int i = 0; i < n; i++) {
        if (!(std::fabs(p[i].x) <= far_max_coord && std::fabs(p[i].y) <= far_max_coord &&
              std::fabs(p[i].z) <= far_max_coord))
            return false;
    }
    return true;
}

// The centre m (the centroid, in double) of a triangle and far_ratio2 R^2.
struct far_sphere {
    double mx, my, mz, limit2;
};

// D^2 >= far_min_dist2 and D^2 > far_ratio2 R^2, for a point whose
// coordinates (and the triangle's) passed far_test_range.
inline bool is_far(const far_sphere* f, const Vector* v) {
    const double dx = v->x - f->mx, dy = v->y - f->my, dz = v->z - f->mz;
    const double d2 = dx * dx + dy * dy + dz * dz;
    return d2 >= far_min_dist2 && d2 > f->limit2;
}

inline far_sphere far_ball(const Vector* tri) {
    const double third = 1.0 / 3.0;
    far_sphere f;
    f.mx = (static_cast<double>(tri[0].x) + tri[1].x + tri[2].x) * third;
    f.my = (static_cast<double>(tri[0].y) + tri[1].y + tri[2].y) * third;
    f.mz = (static_cast<double>(tri[0].z) + tri[1].z + tri[2].z) * third;
    double r2 = 0.0;
    for (int k = 0; k < 3; k++) {
        const double dx = tri[k].x - f.mx, dy = tri[k].y - f.my, dz = tri[k].z - f.mz;
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    f.limit2 = far_ratio2 * r2;
    return f;
}

inline bool far_from_triangle(const Vector* tri, const Vector* v) {
    if (!far_test_range(tri, 3) || !far_test_range(v, 1))
        return false;
    const far_sphere f = far_ball(tri);
    return is_far(&f, v);
}

}  // namespace geom
