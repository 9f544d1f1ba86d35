#include "geometry/hole_bridges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace geom {

namespace {

// Where no nearer candidate holds, this many of the nearest corners are
// tried before a hole is given up: each try reads every edge, and a polygon
// that is simple never needs more than the first.
constexpr int bridge_tries = 64;

const ring_node& at(const ear_ring* r, int p) { return r->node[static_cast<std::size_t>(p)]; }

int leftmost(const ear_ring* r, int start)
{
    int best = start, p = at(r, start).next;
    while (p != start) {
        const ring_node& n = at(r, p);
        const ring_node& b = at(r, best);
        if (n.x < b.x || (n.x == b.x && n.y < b.y))
            best = p;
        p = n.next;
    }
    return best;
}

// Whether no edge of the ring of `start` meets the segment h m beyond the
// points h and m themselves (an edge from either of them only where it runs
// back along the bridge), and no corner stands on it.
bool ring_clear(const ear_ring* r, int start, const ring_node& h, const ring_node& m)
{
    const float lo_x = std::min(h.x, m.x), hi_x = std::max(h.x, m.x);
    const float lo_y = std::min(h.y, m.y), hi_y = std::max(h.y, m.y);
    int p = start;
    do {
        const ring_node& a = at(r, p);
        const ring_node& b = at(r, a.next);
        p = a.next;
        if (std::max(a.x, b.x) < lo_x || std::min(a.x, b.x) > hi_x || std::max(a.y, b.y) < lo_y ||
            std::min(a.y, b.y) > hi_y)
            continue;
        const bool a_end = same_point(a, h) || same_point(a, m);
        const bool b_end = same_point(b, h) || same_point(b, m);
        if (a_end && b_end) {
            if (same_point(a, b))
                continue;
            // The bridge itself, or one from another hole along it.
            if (!(same_point(a, h) && same_point(b, m)) && !(same_point(a, m) && same_point(b, h)))
                return false;
            continue;
        }
        if (a_end || b_end) {
            // An edge from an end meets the bridge elsewhere only along it.
            const ring_node& end = a_end ? a : b;
            const ring_node& other = a_end ? b : a;
            const ring_node& far = same_point(end, h) ? m : h;
            if (turn(end, far, other) == 0 &&
                (static_cast<double>(other.x) - end.x) * (static_cast<double>(far.x) - end.x) +
                        (static_cast<double>(other.y) - end.y) * (static_cast<double>(far.y) - end.y) >
                    0.0)
                return false;
            continue;
        }
        if (segments_meet(a, b, h, m))
            return false;
    } while (p != start);
    return true;
}

bool bridge_holds(const ear_ring* r, int outer, const std::vector<int>& rings, int h, int m)
{
    const ring_node& nh = at(r, h);
    const ring_node& nm = at(r, m);
    if (same_point(nh, nm))
        return false;
    if (!wedge_holds(r, m, nh.x, nh.y) || !wedge_holds(r, h, nm.x, nm.y))
        return false;
    if (!ring_clear(r, outer, nh, nm))
        return false;
    for (int s : rings)
        if (!ring_clear(r, s, nh, nm))
            return false;
    return true;
}

// The corner the ray from h to the left first meets, or the corner within
// the triangle it spans that turns nearest to the ray: the corner h sees
// in exact arithmetic. Found in double; the caller checks it exactly.
int first_guess(const ear_ring* r, int outer, int h)
{
    const ring_node& nh = at(r, h);
    const double hx = nh.x, hy = nh.y;
    double best_x = -INFINITY;
    int m = -1;
    int p = outer;
    do {
        const ring_node& a = at(r, p);
        const ring_node& b = at(r, a.next);
        if ((a.y >= hy && b.y <= hy) || (a.y <= hy && b.y >= hy)) {
            double x;
            if (a.y == b.y)
                x = std::max(a.x, b.x);
            else
                x = a.x + (hy - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
            if (x <= hx && x > best_x) {
                best_x = x;
                m = a.x > b.x ? p : a.next;
                if (x == hx)
                    break;
            }
        }
        p = a.next;
    } while (p != outer);
    if (m < 0)
        return -1;
    // Corners inside the triangle h, (best_x, hy), m: the one nearest the ray.
    const ring_node nm = at(r, m);
    const double mx = nm.x, my = nm.y;
    double best_tan = INFINITY, best_d = INFINITY;
    int pick = m;
    p = outer;
    do {
        const ring_node& c = at(r, p);
        const double cx = c.x, cy = c.y;
        if (cx <= hx && cx >= std::min(best_x, mx) && cx != hx) {
            // Inside (or on) the triangle, in double.
            const double s1 = (hx - cx) * (my - cy) - (mx - cx) * (hy - cy);
            const double s2 = (mx - cx) * (hy - cy) - (best_x - cx) * (my - cy);
            const double s3 = (best_x - cx) * (hy - cy) - (hx - cx) * (hy - cy);
            const bool in = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
            if (in) {
                const double t = std::fabs(hy - cy) / (hx - cx);
                const double d = (hx - cx) * (hx - cx) + (hy - cy) * (hy - cy);
                if (t < best_tan || (t == best_tan && d < best_d)) {
                    best_tan = t;
                    best_d = d;
                    pick = p;
                }
            }
        }
        p = c.next;
    } while (p != outer);
    return pick;
}

int find_bridge(const ear_ring* r, int outer, const std::vector<int>& rings, int h)
{
    const int guess = first_guess(r, outer, h);
    if (guess >= 0) {
        // Any node at the guessed point whose angle holds the bridge.
        const ring_node g = at(r, guess);
        int p = outer;
        do {
            if (same_point(at(r, p), g) && bridge_holds(r, outer, rings, h, p))
                return p;
            p = at(r, p).next;
        } while (p != outer);
    }
    // The nearest corners, in order of distance (then of node).
    const ring_node& nh = at(r, h);
    std::vector<std::pair<double, int>> near;
    int p = outer;
    do {
        const ring_node& c = at(r, p);
        const double dx = static_cast<double>(c.x) - nh.x, dy = static_cast<double>(c.y) - nh.y;
        near.emplace_back(dx * dx + dy * dy, p);
        p = c.next;
    } while (p != outer);
    const std::size_t tries = std::min(near.size(), static_cast<std::size_t>(bridge_tries));
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(tries), near.end());
    for (std::size_t k = 0; k < tries; ++k)
        if (near[k].second != guess && bridge_holds(r, outer, rings, h, near[k].second))
            return near[k].second;
    return -1;
}

}  // namespace

int join_holes(ear_ring* r, int outer, const std::vector<int>& holes, std::vector<int>* apart)
{
    std::vector<std::pair<int, int>> order;  // (leftmost node, hole)
    for (std::size_t k = 0; k < holes.size(); ++k)
        order.emplace_back(leftmost(r, holes[k]), static_cast<int>(k));
    std::sort(order.begin(), order.end(), [r](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        const ring_node& p = at(r, a.first);
        const ring_node& q = at(r, b.first);
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return a.second < b.second;
    });
    std::vector<int> waiting;
    for (std::size_t k = 0; k < order.size(); ++k) {
        waiting.clear();
        for (std::size_t j = k; j < order.size(); ++j)
            waiting.push_back(order[j].first);
        const int h = order[k].first;
        const int m = find_bridge(r, outer, waiting, h);
        if (m < 0) {
            apart->push_back(holes[static_cast<std::size_t>(order[k].second)]);
            continue;
        }
        ring_split(r, m, h);
        outer = m;
    }
    return outer;
}

}  // namespace geom
