#pragma once

#include "geometry/ieee_rules.h"

// The double-precision filter in front of the exact inclusion rules
// (inside_filter.cpp): where it is certain of poly_inside_exact's answer it
// gives it, elsewhere it leaves the decision to the exact rules. Its bounds
// are here and its formulas in filter_terms.h, written once for every kind
// of lanes, so that the tests can measure them; why the filter is sound is
// told in inside_filter.cpp.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/rounding_fence.h"
#include "geometry/vector.h"
#include "geometry/vector_inline.h"

// The filter alone: 1 or 0 when it is certain of poly_inside_exact's answer,
// -1 when it leaves the decision to the exact rules.
int poly_inside_filter(const Vector* poly, int polysize, const Vector* v);

namespace geom {

inline constexpr double half_pi_double = 1.5707963267948966;

// Arctangent on [0, 1] (atan_unit, filter_terms.h): Abramowitz and Stegun 4.4.47, a degree-9 odd
// polynomial, coefficients of t, t^3, ..., t^9. A&S quote an error of 1e-5;
// with these seven-digit coefficients it is 1.15e-5 at worst on [0, 1]
// (measured on a dense grid by tests/geometry_filter_test.cpp), so the bound
// used is 2e-5.
inline constexpr double atan_unit_coefficients[5] = {0.9998660, -0.3302995, 0.1801410, -0.0851330, 0.0208351};
inline constexpr double atan_unit_error = 2e-5;

// Squared-length range in which the exact rules stay in the normal float
// range: |v| in [1e-20, 1e15], |cross| in [1e-30, 1e30], reciprocal likewise.
inline constexpr double filter_min_len2 = 1e-40;
inline constexpr double filter_max_len2 = 1e30;
inline constexpr double filter_min_cross2 = 1e-60;
// sin^2(theta) below which an edge seen from a point near its segment is left
// to the exact rules.
inline constexpr double filter_near_edge_sin2 = 1e-6;

// The decision margin for a polygon of n edges: 0.001 per edge plus 0.001,
// plus a bound on the float accumulation of the exact sum (see
// inside_filter.cpp).
inline double filter_allowance(int n) {
    const double dn = n;
    return product(0.001, dn + 1.0) + product(1e-7 * dn, dn);
}

// 1 when the approximate length squared a2 of a polygon of polysize edges is
// above pi by more than the allowance, 0 when below by more, else -1.
inline int filter_decide(int polysize, double a2) {
    const double margin = filter_allowance(polysize);
    const double hi = pi_double + margin;
    const double lo = pi_double - margin;
    if (a2 > hi * hi) return 1;
    if (lo > 0.0 && a2 < lo * lo) return 0;
    return -1;
}

// The filter's approximate length squared of the angle sum seen from v, the
// edges taken two at a time, a lane each. False when an edge is left to the
// exact rules.
bool filter_length2(const Vector* poly, int polysize, const Vector* v, double* a2);

// The same at two points at once, a lane each: a2[0] and ok[0] for p, a2[1]
// and ok[1] for q, ok[k] false when an edge is left to the exact rules.
void filter_length2_two(const Vector* poly, int polysize, const Vector* p, const Vector* q, double a2[2],
                        bool ok[2]);

// Both with the portable lanes: what runs where SSE2 is missing, built
// everywhere so that the tests hold it against the SSE2 form bit for bit.
bool filter_length2_portable(const Vector* poly, int polysize, const Vector* v, double* a2);
void filter_length2_two_portable(const Vector* poly, int polysize, const Vector* p, const Vector* q,
                                 double a2[2], bool ok[2]);

// A point far from a triangle. The corner test asks whether a corner lies in
// a triangle of three consecutive corners; most corners are far from it, and
// then the answer is 0 without any angle. Let m be any point, R the largest
// distance from m to the three corners and D = |v - m| > R. Every edge then
// subtends at v an angle of at most 2 asin(R / D), and the exact term of each
// edge is no longer than that angle plus 1.2e-3: the float rounding of v1 and
// v2 turns them by 1.2e-7, the exact angle is within 5.6e-4 + 2.4e-7 of the
// true one (see inside_filter.cpp), and the normalised cross product is no
// longer than 1 + 4e-7 when magcross >= 1e-30. When magcross is smaller, the
// true angle is below 1e-19 (|v1|, |v2| > 0.53 D >= 5e-6 below) and the exact
// angle at most 5.6e-4; the normalised vector is at most 2 long (magcross is
// at least the smallest subnormal, and within half of it of the components'
// length) unless the reciprocal 1 / magcross overflows. Then the term is not
// finite: an infinity in each nonzero component (times an angle above 0),
// and 0 * inf = NaN in each zero one. Were all three nonzero, the length
// would be +inf and the exact answer 1 (a tiny triangle about v shows it),
// but here one is always zero: with a the largest component of v1 and d the
// same component of v2 (both above 3e-6, as v2 is nearly parallel to v1), the
// other two components of each are below 8.4e-25 / |d| by the lattice of
// float products (a nonzero difference of two products is at least 2^-48
// of the smaller), and then the third cross component, b f - c e = -(b (c d -
// a f) + c (a e - b d)) / a, is below 5.6e-52 and rounds to 0. So the term
// holds a NaN, the length is NaN, and that is answered 0 as well. The float
// additions and the final mag add 2e-6 relative. So the exact length is below
// (1 + 2e-6) * 3 * (2 asin(R / D) + 1.2e-3), which is below pi - 0.01 as soon
// as R / D <= 0.498, D^2 >= 4.032 R^2. The test asks D^2 > 4.5 R^2 (double
// rounding of m, R and D is ~1e-15 relative), with every coordinate finite
// and at most 1e14 in size (so |v1|^2, |v2|^2 <= 1e30) and D^2 >= 1e-10.
inline constexpr double far_max_coord = 1e14;
inline constexpr double far_min_dist2 = 1e-10;
inline constexpr double far_ratio2 = 4.5;

// The largest float not above far_max_coord: a float is at most
// far_max_coord in size exactly when it is at most this.
inline constexpr float far_max_float = 99999991988224.0f;
static_assert(static_cast<double>(far_max_float) <= far_max_coord &&
              static_cast<double>(std::bit_cast<float>(std::bit_cast<std::uint32_t>(far_max_float) + 1)) >
                  far_max_coord);

// Every coordinate finite and at most far_max_coord in size (NaN fails).
// Every corner is looked at, without an early way out, so that the compiler
// can take several at a time.
inline bool far_test_range(const Vector* p, int n) {
    bool in = true;
    for (int i = 0; i < n; i++)
        in &= std::fabs(p[i].x) <= far_max_float && std::fabs(p[i].y) <= far_max_float &&
              std::fabs(p[i].z) <= far_max_float;
    return in;
}

// The centre m (the centroid, in double) of a triangle and far_ratio2 R^2.
struct far_sphere {
    double mx, my, mz, limit2;
};

// D^2 >= far_min_dist2 and D^2 > far_ratio2 R^2, for a point whose
// coordinates (and the triangle's) passed far_test_range.
inline bool is_far(const far_sphere* f, const Vector* v) {
    const double dx = v->x - f->mx, dy = v->y - f->my, dz = v->z - f->mz;
    const double d2 = product(dx, dx) + product(dy, dy) + product(dz, dz);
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
        r2 = std::max(r2, product(dx, dx) + product(dy, dy) + product(dz, dz));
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
