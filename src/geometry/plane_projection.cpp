#include "geometry/plane_projection.h"

#include "geometry/predicates.h"
#include "geometry/rounding_fence.h"

#include <algorithm>
#include <cmath>

namespace geom {

namespace {

// Newell's sum, in the ring's order, each product rounded on its own.
void newell(const Vector* pts, int n, double* out)
{
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vector& p = pts[i];
        const Vector& q = pts[i + 1 < n ? i + 1 : 0];
        nx += product(static_cast<double>(p.y) - q.y, static_cast<double>(p.z) + q.z);
        ny += product(static_cast<double>(p.z) - q.z, static_cast<double>(p.x) + q.x);
        nz += product(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) + q.y);
    }
    out[0] = std::fabs(nx);
    out[1] = std::fabs(ny);
    out[2] = std::fabs(nz);
}

// Whether axis a goes before axis b: the larger component, a tie to z,
// then y, then x.
bool before(const double* size, int a, int b)
{
    return size[a] != size[b] ? size[a] > size[b] : a > b;
}

}  // namespace

void plane_axes(const Vector* pts, int ring, int* order)
{
    double size[3];
    newell(pts, ring, size);
    order[0] = 2;
    order[1] = 1;
    order[2] = 0;
    std::sort(order, order + 3, [&size](int a, int b) { return before(size, a, b); });
}

int project_ring(const Vector* pts, int ring, int n, plane_point* out)
{
    int order[3];
    plane_axes(pts, ring, order);
    for (int k = 0; k < 3; ++k) {
        project_to_plane(pts, n, order[k], out);
        if (ring_orientation(out, ring) != 0)
            return order[k];
    }
    project_to_plane(pts, n, order[0], out);
    return order[0];
}

void project_to_plane(const Vector* pts, int n, int axis, plane_point* out)
{
    for (int i = 0; i < n; ++i) {
        const Vector& p = pts[i];
        out[i] = axis == 2 ? plane_point{p.x, p.y} : axis == 0 ? plane_point{p.y, p.z} : plane_point{p.z, p.x};
    }
}

int ring_orientation(const plane_point* pts, int n)
{
    if (n < 3)
        return 0;
    // The area in double, each term from the first corner, where it is
    // larger than its error can be: (n + 8) units of 2^-52 of the terms'
    // products bounds the rounding of the differences, the products, each
    // term and the running sum (first order, with a factor of two to
    // spare). For a polygon that crosses itself the area's sign says which
    // way most of it turns.
    const plane_point& o = pts[0];
    double area = 0.0, size = 0.0;
    for (int i = 1; i + 1 < n; ++i) {
        const double a = product(static_cast<double>(pts[i].u) - o.u, static_cast<double>(pts[i + 1].v) - o.v);
        const double b = product(static_cast<double>(pts[i].v) - o.v, static_cast<double>(pts[i + 1].u) - o.u);
        area += a - b;
        size += std::fabs(a) + std::fabs(b);
    }
    const double bound = static_cast<double>(n + 8) * 0x1p-52 * size;
    if (area > bound)
        return 1;
    if (area < -bound)
        return -1;
    // Too thin to tell so: the turn at the lowest-leftmost corner, exact,
    // which is the orientation of any simple polygon.
    int low = 0;
    for (int i = 1; i < n; ++i)
        if (pts[i].u < pts[low].u || (pts[i].u == pts[low].u && pts[i].v < pts[low].v))
            low = i;
    // The neighbours nearest along the ring that are not the corner itself.
    const plane_point& m = pts[low];
    int a = low, c = low;
    for (int k = 1; k < n; ++k) {
        a = (low - k + n) % n;
        if (pts[a].u != m.u || pts[a].v != m.v)
            break;
    }
    for (int k = 1; k < n; ++k) {
        c = (low + k) % n;
        if (pts[c].u != m.u || pts[c].v != m.v)
            break;
    }
    const int t = orient2d(pts[a].u, pts[a].v, m.u, m.v, pts[c].u, pts[c].v);
    if (t != 0)
        return t;
    return area > 0.0 ? 1 : area < 0.0 ? -1 : 0;
}

namespace {

// Whether r, known to lie on the line through p and q, lies on the closed
// segment between them.
bool on_segment(const plane_point& p, const plane_point& q, const plane_point& r)
{
    return std::min(p.u, q.u) <= r.u && r.u <= std::max(p.u, q.u) && std::min(p.v, q.v) <= r.v &&
           r.v <= std::max(p.v, q.v);
}

}  // namespace

bool segments_meet(const plane_point& p1, const plane_point& q1, const plane_point& p2, const plane_point& q2)
{
    if (std::max(p1.u, q1.u) < std::min(p2.u, q2.u) || std::max(p2.u, q2.u) < std::min(p1.u, q1.u) ||
        std::max(p1.v, q1.v) < std::min(p2.v, q2.v) || std::max(p2.v, q2.v) < std::min(p1.v, q1.v))
        return false;
    const int o1 = turn(p1, q1, p2), o2 = turn(p1, q1, q2);
    if (o1 == o2 && o1 != 0)
        return false;  // both on one side
    const int o3 = turn(p2, q2, p1), o4 = turn(p2, q2, q1);
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && on_segment(p1, q1, p2)) || (o2 == 0 && on_segment(p1, q1, q2)) ||
           (o3 == 0 && on_segment(p2, q2, p1)) || (o4 == 0 && on_segment(p2, q2, q1));
}

}  // namespace geom
