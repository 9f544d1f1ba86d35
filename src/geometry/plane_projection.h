#pragma once

#include "geometry/predicates.h"
#include "geometry/vector.h"

// A polygon in space seen in the plane onto which it projects best: the
// axis of the largest component of its Newell normal is dropped (ties go to
// z, then y, then x), and the other two are kept in cyclic order (x, y
// for z; y, z for x; z, x for y), so that a polygon turning
// counter-clockwise about the normal's dominant direction turns
// counter-clockwise in the plane too. The plane points are the corners' own
// floats, unrounded, so every exact predicate on them is exact on the
// corners.

namespace geom {

struct plane_point {
    float u, v;
};

// pts[0, n) in the plane of that axis, into out[0, n).
void project_to_plane(const Vector* pts, int n, int axis, plane_point* out);

// The ring pts[0, ring) and what follows it up to n, in the plane of the
// ring's axis, into out[0, n); the axis (0 x, 1 y, 2 z). Newell's sum is
// taken in double, in the ring's order, each product rounded on its own,
// so the choice is the same on every machine. Where the double Newell sum has
// lost the normal to rounding (a face tiny across one axis and large
// along another, whose ring then has no area in that plane), the other
// axes are tried, by their components' size and the same tie rule, and
// the first in which the ring has an area is taken.
int project_ring(const Vector* pts, int ring, int n, plane_point* out);

// The three axes in the order project_ring tries them, into order[0, 3).
void plane_axes(const Vector* pts, int ring, int* order);

// The orientation of the ring pts[0, n) in its plane, +1 counter-clockwise,
// -1 clockwise, 0 when it has no area there: the sign of its area where the
// double sum proves it, else the exact turn at its lowest-leftmost corner;
// so exact for every simple ring.
int ring_orientation(const plane_point* pts, int n);

// The sign of the turn a, b, c in the plane (exact).
inline int turn(const plane_point& a, const plane_point& b, const plane_point& c)
{
    return orient2d(a.u, a.v, b.u, b.v, c.u, c.v);
}

// Whether the closed segments p1 q1 and p2 q2 meet (exact).
bool segments_meet(const plane_point& p1, const plane_point& q1, const plane_point& p2, const plane_point& q2);

}  // namespace geom
