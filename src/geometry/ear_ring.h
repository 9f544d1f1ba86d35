#pragma once

#include "geometry/plane_projection.h"
#include "geometry/predicates.h"

#include <vector>

// A polygon in its plane as a ring of linked corners for the robust cutter:
// each node remembers the corner number its triangles give back, and a
// second list through the same nodes, sorted by a z-order key over the
// ring's bounding box, finds the corners near a triangle. Holes are joined
// to the outline by bridges, so one corner may stand in the ring twice (two
// nodes at one point).

namespace geom {

struct ring_node {
    float x, y;
    int corner;
    int prev, next;
    int prev_z, next_z;  // -1 at the ends
    unsigned z;
};

struct ear_ring {
    std::vector<ring_node> node;
    bool indexed;        // whether the z-order list is kept
    double min_x, min_y, inverse;  // the z-order key's frame
};

// A node appended after `last` (alone in a ring of its own when last < 0).
int ring_insert(ear_ring* r, float x, float y, int corner, int last);

// Takes node p out of the ring and the z-order list.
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

// Sets the z-order frame over every node and sorts the ring of `start` into
// its list (the frame is kept when `frame` is false).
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
