#include "geometry/plane_validity.h"

#include "geometry/rounding_fence.h"

namespace geom {

bool ring_is_simple(const plane_point* pts, int n)
{
    if (n < 3)
        return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (pts[i].u == pts[j].u && pts[i].v == pts[j].v)
                return false;
    for (int i = 0; i < n; ++i) {
        const plane_point& a = pts[i];
        const plane_point& b = pts[(i + 1) % n];
        for (int j = i + 1; j < n; ++j) {
            const plane_point& c = pts[j];
            const plane_point& d = pts[(j + 1) % n];
            if (j == i + 1 || (i == 0 && j == n - 1)) {
                // Neighbours: they share one corner s; the others must not
                // lie on one ray from it.
                const plane_point& s = j == i + 1 ? b : a;
                const plane_point& x = j == i + 1 ? a : b;
                const plane_point& y = j == i + 1 ? d : c;
                if (turn(x, s, y) == 0 &&
                    product(static_cast<double>(x.u) - s.u, static_cast<double>(y.u) - s.u) +
                            product(static_cast<double>(x.v) - s.v, static_cast<double>(y.v) - s.v) >
                        0.0)
                    return false;
                continue;
            }
            if (segments_meet(a, b, c, d))
                return false;
        }
    }
    return true;
}

bool triangles_turn(const plane_point* pts, const int* tri, std::size_t count, int turning)
{
    for (std::size_t t = 0; t < count; ++t) {
        const int* c = tri + 3 * t;
        if (turn(pts[c[0]], pts[c[1]], pts[c[2]]) != turning)
            return false;
    }
    return true;
}

}  // namespace geom
