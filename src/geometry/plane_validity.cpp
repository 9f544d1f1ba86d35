#include "geometry/plane_validity.h"

#include "geometry/rounding_fence.h"

#include <algorithm>
#include <vector>

namespace geom {

namespace {

// Rings up to this size keep their working arrays on the stack: the valid
// rule asks about every face, and most have a handful of corners.
constexpr int small_ring = 32;

// The store for n values: the stack's where it is large enough.
template <class T>
T* room(T (&store)[small_ring], std::vector<T>* heap, int n)
{
    if (n <= small_ring)
        return store;
    heap->resize(static_cast<std::size_t>(n));
    return heap->data();
}

}  // namespace

int simple_ring_orientation(const plane_point* pts, int n)
{
    if (n < 3)
        return 0;
    // Each corner's turn, once: a ring that turns strictly one way at every
    // corner and goes round once is convex, so simple; it goes round once
    // when its edges' u direction changes sign exactly twice (k times round
    // changes it 2k times).
    int turn_store[small_ring];
    std::vector<int> turn_heap;
    int* t = room(turn_store, &turn_heap, n);
    bool one_way = true;
    int changes = 0;
    float first_du = 0.0f, last_du = 0.0f;
    for (int i = 0; i < n; ++i) {
        const plane_point& a = pts[i == 0 ? n - 1 : i - 1];
        const plane_point& b = pts[i];
        const plane_point& c = pts[i + 1 < n ? i + 1 : 0];
        // Two corners at one point: neighbours make an edge of no length;
        // any others make two edges that are not neighbours meet, below.
        if (b.u == c.u && b.v == c.v)
            return 0;
        t[i] = turn(a, b, c);
        one_way = one_way && t[i] != 0 && t[i] == t[0];
        const float du = c.u > b.u ? 1.0f : c.u < b.u ? -1.0f : 0.0f;
        if (du != 0.0f) {
            if (last_du != 0.0f && du != last_du)
                ++changes;
            if (first_du == 0.0f)
                first_du = du;
            last_du = du;
        }
    }
    if (first_du != last_du)
        ++changes;
    if (one_way && changes == 2)
        return t[0];

    // Each edge's extent: most pairs of edges lie apart, told by four
    // comparisons.
    struct extent {
        float lo_u, hi_u, lo_v, hi_v;
    };
    extent box_store[small_ring];
    std::vector<extent> box_heap;
    extent* box = room(box_store, &box_heap, n);
    int low = 0;
    for (int i = 0; i < n; ++i) {
        const plane_point& a = pts[i];
        const plane_point& b = pts[i + 1 < n ? i + 1 : 0];
        box[i] = extent{std::min(a.u, b.u), std::max(a.u, b.u), std::min(a.v, b.v), std::max(a.v, b.v)};
        if (a.u < pts[low].u || (a.u == pts[low].u && a.v < pts[low].v))
            low = i;
        // Neighbouring edges share corner i; the corners either side must
        // not lie on one ray from it.
        const plane_point& x = pts[i == 0 ? n - 1 : i - 1];
        if (t[i] == 0 &&
            product(static_cast<double>(x.u) - a.u, static_cast<double>(b.u) - a.u) +
                    product(static_cast<double>(x.v) - a.v, static_cast<double>(b.v) - a.v) >
                0.0)
            return 0;
    }
    for (int i = 0; i < n; ++i) {
        const plane_point& a = pts[i];
        const plane_point& b = pts[i + 1 < n ? i + 1 : 0];
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;  // neighbours, asked above
            if (box[i].hi_u < box[j].lo_u || box[j].hi_u < box[i].lo_u || box[i].hi_v < box[j].lo_v ||
                box[j].hi_v < box[i].lo_v)
                continue;
            if (segments_meet(a, b, pts[j], pts[j + 1 < n ? j + 1 : 0]))
                return 0;
        }
    }
    // A simple ring turns at its lowest-leftmost corner as it goes round.
    return t[low];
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
