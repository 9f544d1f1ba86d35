#include "geometry/robust_cut.h"

#include "geometry/delaunay_flip.h"
#include "geometry/ear_search.h"
#include "geometry/hole_bridges.h"
#include "geometry/plane_projection.h"

#include <span>

namespace {

// A ring of plane points linked into r, turning as `turning` says (+1
// counter-clockwise): the order is reversed where the ring turns the other
// way. Returns one of its nodes.
int link_ring(geom::ear_ring* r, const geom::plane_point* pts, int first, int end, bool reverse)
{
    int last = -1;
    if (!reverse)
        for (int i = first; i < end; ++i)
            last = geom::ring_insert(r, pts[i].u, pts[i].v, i, last);
    else
        for (int i = end - 1; i >= first; --i)
            last = geom::ring_insert(r, pts[i].u, pts[i].v, i, last);
    return last;
}

}  // namespace

robust_outcome robust_cut(const Vector* pts, int n, const int* hole_start, int holes, bool delaunay, bool fan,
                          std::vector<int>* tri, const std::atomic<bool>* stop)
{
    const int outline = holes > 0 ? hole_start[0] : n;
    if (outline < 3)
        return robust_outcome{n, false};
    std::vector<geom::plane_point> plane(static_cast<std::size_t>(n));
    geom::project_ring(pts, outline, n, plane.data());
    return robust_cut_in_plane(plane.data(), n, hole_start, holes, delaunay, fan, tri, stop);
}

robust_outcome robust_cut_in_plane(geom::plane_point* plane_points, int n, const int* hole_start, int holes,
                                   bool delaunay, bool fan, std::vector<int>* tri,
                                   const std::atomic<bool>* stop)
{
    robust_outcome out{0, true};
    const int outline = holes > 0 ? hole_start[0] : n;
    if (outline < 3)
        return robust_outcome{n, false};
    std::span<geom::plane_point> plane(plane_points, static_cast<std::size_t>(n));
    // The cut works on a counter-clockwise outline; one turning the other
    // way is mirrored (exactly), so the triangles keep the corners' order.
    if (geom::ring_orientation(plane.data(), outline) < 0)
        for (geom::plane_point& p : plane)
            p.v = -p.v;

    geom::ear_ring r;
    r.indexed = false;
    r.min_x = r.min_y = r.inverse = 0.0;
    r.node.reserve(static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(holes) + 8);
    const int outer = link_ring(&r, plane.data(), 0, outline, false);
    std::vector<int> rings;
    for (int k = 0; k < holes; ++k) {
        const int first = hole_start[k], end = k + 1 < holes ? hole_start[k + 1] : n;
        const int turning = end - first >= 3 ? geom::ring_orientation(plane.data() + first, end - first) : 0;
        if (turning == 0) {
            // No area: nothing a bridge could join, nor a triangle cover.
            out.left += end - first;
            continue;
        }
        rings.push_back(link_ring(&r, plane.data(), first, end, turning > 0));
    }
    std::vector<int> apart;
    geom::join_holes(&r, outer, rings, &apart);
    // The search starts at the outline's second corner, so that a convex
    // polygon's first triangle is its first three corners.
    const int start = 1;
    for (int a : apart) {
        int k = 0, p = a;
        do {
            ++k;
            p = r.node[static_cast<std::size_t>(p)].next;
        } while (p != a);
        out.left += k;
        out.whole = false;
    }
    const std::size_t first_triangle = tri->size();
    const int rest =
        delaunay ? geom::cut_small_ears(&r, start, tri, stop) : geom::cut_queued_ears(&r, start, tri, stop);
    // Stopped within the ears: the ring is not finished, nor flipped.
    if (geom::stop_asked(stop))
        return robust_outcome{out.left, false};
    const geom::ring_cut cut = geom::cut_ring(&r, rest, fan, tri, stop);
    out.left += cut.dropped;
    out.whole = out.whole && cut.whole;
    if (delaunay && out.whole && !geom::stop_asked(stop))
        geom::flip_to_delaunay(plane.data(), tri, first_triangle, stop);
    return out;
}
