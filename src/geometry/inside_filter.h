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
inline bool far_from_triangle(const Vector* tri, const Vector* v) {
    constexpr double kMaxCoord = 1e14;
    constexpr double kMinDist2 = 1e-10;
    constexpr double kFarRatio2 = 4.5;
    const double ax = tri[0].x, ay = tri[0].y, az = tri[0].z;
    const double bx = tri[1].x, by = tri[1].y, bz = tri[1].z;
    const double cx = tri[2].x, cy = tri[2].y, cz = tri[2].z;
    const double px = v->x, py = v->y, pz = v->z;
    // Written so that NaN fails the test.
    if (!(std::fabs(ax) <= kMaxCoord && std::fabs(ay) <= kMaxCoord && std::fabs(az) <= kMaxCoord &&
          std::fabs(bx) <= kMaxCoord && std::fabs(by) <= kMaxCoord && std::fabs(bz) <= kMaxCoord &&
          std::fabs(cx) <= kMaxCoord && std::fabs(cy) <= kMaxCoord && std::fabs(cz) <= kMaxCoord &&
          std::fabs(px) <= kMaxCoord && std::fabs(py) <= kMaxCoord && std::fabs(pz) <= kMaxCoord))
        return false;
    const double third = 1.0 / 3.0;
    const double mx = (ax + bx + cx) * third, my = (ay + by + cy) * third, mz = (az + bz + cz) * third;
    const double ra = (ax - mx) * (ax - mx) + (ay - my) * (ay - my) + (az - mz) * (az - mz);
    const double rb = (bx - mx) * (bx - mx) + (by - my) * (by - my) + (bz - mz) * (bz - mz);
    const double rc = (cx - mx) * (cx - mx) + (cy - my) * (cy - my) + (cz - mz) * (cz - mz);
    const double r2 = std::max(ra, std::max(rb, rc));
    const double d2 = (px - mx) * (px - mx) + (py - my) * (py - my) + (pz - mz) * (pz - mz);
    return d2 >= kMinDist2 && d2 > kFarRatio2 * r2;
}

}  // namespace geom
