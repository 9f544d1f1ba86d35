#include "geometry/ear_ring.h"

#include <algorithm>

namespace geom {

int ring_insert(ear_ring* r, float x, float y, int corner, int last)
{
    const int p = static_cast<int>(r->node.size());
    r->node.push_back(ring_node{x, y, corner, p, p, -1, -1, 0});
    if (last >= 0) {
        ring_node& l = r->node[static_cast<std::size_t>(last)];
        ring_node& n = r->node[static_cast<std::size_t>(p)];
        n.next = l.next;
        n.prev = last;
        r->node[static_cast<std::size_t>(l.next)].prev = p;
        l.next = p;
    }
    return p;
}

void ring_unlink(ear_ring* r, int p)
{
    ring_node& n = r->node[static_cast<std::size_t>(p)];
    r->node[static_cast<std::size_t>(n.next)].prev = n.prev;
    r->node[static_cast<std::size_t>(n.prev)].next = n.next;
    if (n.prev_z >= 0)
        r->node[static_cast<std::size_t>(n.prev_z)].next_z = n.next_z;
    if (n.next_z >= 0)
        r->node[static_cast<std::size_t>(n.next_z)].prev_z = n.prev_z;
    n.prev_z = n.next_z = -1;
}

int ring_split(ear_ring* r, int a, int b)
{
    const ring_node na = r->node[static_cast<std::size_t>(a)];
    const ring_node nb = r->node[static_cast<std::size_t>(b)];
    const int a2 = static_cast<int>(r->node.size());
    r->node.push_back(ring_node{na.x, na.y, na.corner, -1, -1, -1, -1, na.z});
    const int b2 = a2 + 1;
    r->node.push_back(ring_node{nb.x, nb.y, nb.corner, -1, -1, -1, -1, nb.z});
    std::vector<ring_node>& v = r->node;
    const int an = na.next, bp = nb.prev;
    v[static_cast<std::size_t>(a)].next = b;
    v[static_cast<std::size_t>(b)].prev = a;
    v[static_cast<std::size_t>(a2)].next = an;
    v[static_cast<std::size_t>(an)].prev = a2;
    v[static_cast<std::size_t>(b2)].next = a2;
    v[static_cast<std::size_t>(a2)].prev = b2;
    v[static_cast<std::size_t>(bp)].next = b2;
    v[static_cast<std::size_t>(b2)].prev = bp;
    return b2;
}

namespace {

// 16 bits of each coordinate, interleaved.
unsigned spread(unsigned x)
{
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
}

unsigned cell(double t)
{
    // t is at least 0 and at most about 32767 (each step rounds monotonically).
    if (!(t > 0.0))
        return 0;
    if (t >= 32767.0)
        return 32767;
    return static_cast<unsigned>(t);
}

}  // namespace

unsigned z_key(const ear_ring* r, float x, float y)
{
    const double u = (static_cast<double>(x) - r->min_x) * r->inverse;
    const double w = (static_cast<double>(y) - r->min_y) * r->inverse;
    return spread(cell(u)) | (spread(cell(w)) << 1);
}

void ring_index(ear_ring* r, int start, bool frame)
{
    std::vector<ring_node>& v = r->node;
    if (frame) {
        double lo_x = v[static_cast<std::size_t>(start)].x, hi_x = lo_x;
        double lo_y = v[static_cast<std::size_t>(start)].y, hi_y = lo_y;
        for (const ring_node& n : v) {
            lo_x = std::min(lo_x, static_cast<double>(n.x));
            hi_x = std::max(hi_x, static_cast<double>(n.x));
            lo_y = std::min(lo_y, static_cast<double>(n.y));
            hi_y = std::max(hi_y, static_cast<double>(n.y));
        }
        const double size = std::max(hi_x - lo_x, hi_y - lo_y);
        r->min_x = lo_x;
        r->min_y = lo_y;
        r->inverse = size > 0.0 ? 32767.0 / size : 0.0;
    }
    std::vector<int> order;
    int p = start;
    do {
        v[static_cast<std::size_t>(p)].z = z_key(r, v[static_cast<std::size_t>(p)].x, v[static_cast<std::size_t>(p)].y);
        order.push_back(p);
        p = v[static_cast<std::size_t>(p)].next;
    } while (p != start);
    std::sort(order.begin(), order.end(), [&v](int a, int b) {
        const unsigned za = v[static_cast<std::size_t>(a)].z, zb = v[static_cast<std::size_t>(b)].z;
        return za != zb ? za < zb : a < b;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        ring_node& n = v[static_cast<std::size_t>(order[i])];
        n.prev_z = i > 0 ? order[i - 1] : -1;
        n.next_z = i + 1 < order.size() ? order[i + 1] : -1;
    }
    r->indexed = true;
}

bool wedge_holds(const ear_ring* r, int a, float x, float y)
{
    const ring_node& m = r->node[static_cast<std::size_t>(a)];
    const ring_node& p = r->node[static_cast<std::size_t>(m.prev)];
    const ring_node& q = r->node[static_cast<std::size_t>(m.next)];
    if (turn(p, m, q) > 0)
        return orient2d(m.x, m.y, q.x, q.y, x, y) > 0 && orient2d(m.x, m.y, x, y, p.x, p.y) > 0;
    // A reflex or straight corner: inside unless in the closed outer angle.
    return orient2d(m.x, m.y, p.x, p.y, x, y) < 0 || orient2d(m.x, m.y, x, y, q.x, q.y) < 0;
}

}  // namespace geom
