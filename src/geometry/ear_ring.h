#pragma once

#include "geometry/plane_projection.h"
#include "geometry/predicates.h"

#include <vector>

// A polygon in its plane as a ring of linked corners for the robust cutter:
// each node remembers the corner number its triangles give back. Holes are
// joined to the outline by bridges, so one corner may stand in the ring
// twice (two nodes at one point).
//
// Only a corner that does not turn left can lie in an ear's triangle
// first: of the corners in the triangle of a strictly convex corner of a
// simple polygon, the one farthest from the triangle's new edge has both
// neighbours on the near side of it and the inside on the far side, so it
// turns right or goes straight. So the index holds just those corners,
// sorted by a z-order key over the ring's bounding box; a corner that turns
// left never turns otherwise again as ears are cut (its angle only shrinks).

namespace geom {

struct ring_node {
    float x, y;
    int corner;
    int prev, next;
    unsigned z;
    bool gone;    // cut off or dropped
    bool bends;   // does not turn left
    int place;    // where it stands in the index, or -1
};

struct ear_ring {
    std::vector<ring_node> node;
    bool indexed;                 // whether bending holds the ring's bending nodes
    double min_x, min_y, inverse; // the z-order key's frame
    std::vector<int> bending;     // nodes that did not turn left when indexed, by key
    // skip[k]: a place at or after k still bending (itself when k is), with
    // skip[size] = size; followed to the end, and shortened on the way.
    std::vector<int> skip;
};

// The first place at or after k in the index whose node still bends.
inline int still_bending(ear_ring* r, int k)
{
    std::vector<int>& s = r->skip;
    while (s[static_cast<std::size_t>(k)] != k) {
        const int next = s[static_cast<std::size_t>(k)];
        s[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(next)];
        k = next;
    }
    return k;
}

// A node appended after `last` (alone in a ring of its own when last < 0).
int ring_insert(ear_ring* r, float x, float y, int corner, int last);

// Takes node p out of the ring; its neighbours' bends are asked again.
void ring_unlink(ear_ring* r, int p);

// Joins a to b by a diagonal: a is linked to b, and copies of both close the
// other part. Returns b's copy, whose ring is the other part.
int ring_split(ear_ring* r, int a, int b);

inline bool same_point(const ring_node& a, const ring_node& b) { return a.x == b.x && a.y == b.y; }

inline int turn(const ring_node& a, const ring_node& b, const ring_node& c)
{
    return orient2d(a.x, a.y, b.x, b.y, c.x, c.y);
}

// The z-order key of a point, monotone in each coordinate, so that every
// node inside a rectangle has a key between those of its corners.
unsigned z_key(const ear_ring* r, float x, float y);

// Sets the z-order frame over every node (kept when `frame` is false), each
// node's bend in the ring of `start`, and the index of the bending ones.
void ring_index(ear_ring* r, int start, bool frame);

// Whether the point (x, y) lies strictly inside the polygon's angle at node
// a, between its edge to the next corner and the one to the previous.
bool wedge_holds(const ear_ring* r, int a, float x, float y);

inline plane_point point_of(const ring_node& n) { return plane_point{n.x, n.y}; }

// Whether the closed segments p1 q1 and p2 q2 meet.
inline bool segments_meet(const ring_node& p1, const ring_node& q1, const ring_node& p2, const ring_node& q2)
{
    return segments_meet(point_of(p1), point_of(q1), point_of(p2), point_of(q2));
}

}  // namespace geom
