/*
 * Keeps polygon rings as doubly linked nodes in one vector, addressed by number, so links outlive
 * a reallocation that would break references. A ring is built corner by corner, then indexed;
 * unlinking afterwards keeps the neighbours' bends and the index current without sorting again. A
 * split leaves two rings in the same vector and its copies stand in no index, so bends must be
 * worked out again before either ring is searched.
 */
#include "geometry/ear_ring.h"

#include <algorithm>

namespace geom {

int ring_insert(ear_ring* r, float x, float y, int corner, int last)
{
    const int p = static_cast<int>(r->node.size());
    r->node.push_back(ring_node{x, y, corner, p, p, 0, false, false, -1});
    if (last >= 0) {
        ring_node& l = r->node[static_cast<std::size_t>(last)];
        ring_node& n = r->node[static_cast<std::size_t>(p)];
        // The old successor is read before l.next is overwritten; when last stood alone it is its
        // own successor, and the same four writes make a ring of two.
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
    ring_node& a = r->node[static_cast<std::size_t>(n.prev)];
    ring_node& c = r->node[static_cast<std::size_t>(n.next)];
    c.prev = n.prev;
    a.next = n.next;
    n.gone = true;
    // Asked only after the links have closed over p, since each turn reads the neighbour beyond.
    a.bends = turn(r->node[static_cast<std::size_t>(a.prev)], a, c) <= 0;
    c.bends = turn(a, c, r->node[static_cast<std::size_t>(c.next)]) <= 0;
    // Out of the index, for good: a corner that turns left stays so.
    for (ring_node* m : {&n, &a, &c})
        if (m->place >= 0 && (m->gone || !m->bends)) {
            // The place now leads one on, so still_bending passes over it: with places 0 to 2,
            // dropping 1 sets skip[1] = 2. The extra last entry keeps place + 1 in range.
            r->skip[static_cast<std::size_t>(m->place)] = m->place + 1;
            m->place = -1;
        }
}

int ring_split(ear_ring* r, int a, int b)
{
    // Copied by value, because the push_backs below may move the nodes and the old links are
    // needed after a and b are relinked. Splitting 0 to 5 at 0 and 3 gives 0 3 4 5 and 6 1 2 7.
    const ring_node na = r->node[static_cast<std::size_t>(a)];
    const ring_node nb = r->node[static_cast<std::size_t>(b)];
    const int a2 = static_cast<int>(r->node.size());
    r->node.push_back(ring_node{na.x, na.y, na.corner, -1, -1, na.z, false, false, -1});
    const int b2 = a2 + 1;
    r->node.push_back(ring_node{nb.x, nb.y, nb.corner, -1, -1, nb.z, false, false, -1});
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
    // Each step halves the groups of bits and opens gaps between them: 5 (binary 101) ends as 17
    // (10001).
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
    // Clamped before the cast, which is undefined for a double out of unsigned's range.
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
        // With all nodes at one point the scale is 0, so every key is 0 and nothing divides by
        // zero.
        r->inverse = size > 0.0 ? 32767.0 / size : 0.0;
    }
    r->bending.clear();
    int p = start;
    do {
        ring_node& n = v[static_cast<std::size_t>(p)];
        n.z = z_key(r, n.x, n.y);
        n.bends = turn(v[static_cast<std::size_t>(n.prev)], n, v[static_cast<std::size_t>(n.next)]) <= 0;
        if (n.bends)
            r->bending.push_back(p);
        p = n.next;
    } while (p != start);
    std::sort(r->bending.begin(), r->bending.end(), [&v](int a, int b) {
        const unsigned za = v[static_cast<std::size_t>(a)].z, zb = v[static_cast<std::size_t>(b)].z;
        return za != zb ? za < zb : a < b;
    });
    // Clears every node, not just this ring's, or a place left from an earlier index would make
    // ring_unlink write into the wrong entry of skip.
    for (ring_node& n : v)
        n.place = -1;
    r->skip.resize(r->bending.size() + 1);
    for (std::size_t k = 0; k <= r->bending.size(); ++k)
        r->skip[k] = static_cast<int>(k);
    for (std::size_t k = 0; k < r->bending.size(); ++k)
        v[static_cast<std::size_t>(r->bending[k])].place = static_cast<int>(k);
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
