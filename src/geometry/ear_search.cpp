#include "geometry/ear_search.h"

#include "geometry/rounding_fence.h"

#include <algorithm>
#include <cmath>

namespace geom {

namespace {

// Rings of fewer corners are searched in full: the index costs more to
// build than it saves.
constexpr int indexed_least_corners = 80;

// The split step tries diagonals until it has read this many edges.
constexpr long long split_edge_budget = 20000000;

const ring_node& at(const ear_ring* r, int p) { return r->node[static_cast<std::size_t>(p)]; }

// Whether node p keeps a, b, c from being an ear: it lies in the closed
// triangle. A node at one of the triangle's own points (the other end of a
// bridge) does not: where an edge of it enters the triangle, the corner at
// the edge's other end lies in the triangle, and so does one that bends.
bool blocks(const ear_ring* r, const ring_node& a, const ring_node& b, const ring_node& c, int p)
{
    const ring_node& n = at(r, p);
    if (same_point(n, a) || same_point(n, b) || same_point(n, c))
        return false;
    return turn(a, b, n) >= 0 && turn(b, c, n) >= 0 && turn(c, a, n) >= 0;
}

// How strictly an ear is asked for: a simple polygon needs only the first;
// the others cut what is left of one that is not, a triangle with no corner
// strictly inside, then any that turns left.
enum class ear_test { strict, no_corner_inside, turning_left };

bool strictly_inside(const ring_node& a, const ring_node& b, const ring_node& c, const ring_node& n)
{
    return turn(a, b, n) > 0 && turn(b, c, n) > 0 && turn(c, a, n) > 0;
}

bool is_ear(ear_ring* r, int ear, ear_test test)
{
    const ring_node& b = at(r, ear);
    const ring_node& a = at(r, b.prev);
    const ring_node& c = at(r, b.next);
    if (turn(a, b, c) <= 0)
        return false;
    if (test == ear_test::turning_left)
        return true;
    const float lo_x = std::min({a.x, b.x, c.x}), hi_x = std::max({a.x, b.x, c.x});
    const float lo_y = std::min({a.y, b.y, c.y}), hi_y = std::max({a.y, b.y, c.y});
    auto near = [&](int p) {
        const ring_node& n = at(r, p);
        return n.x >= lo_x && n.x <= hi_x && n.y >= lo_y && n.y <= hi_y && p != b.prev && p != b.next &&
               p != ear;
    };
    if (test != ear_test::strict) {
        // A ring that is not simple: every corner may be in the way.
        for (int p = c.next; p != b.prev; p = at(r, p).next)
            if (near(p) && strictly_inside(a, b, c, at(r, p)))
                return false;
        return true;
    }
    if (!r->indexed) {
        for (int p = c.next; p != b.prev; p = at(r, p).next)
            if (at(r, p).bends && near(p) && blocks(r, a, b, c, p))
                return false;
        return true;
    }
    // From the ear's own key up, then from the lowest key to it: a corner in
    // the way mostly lies near the ear, and so near its key.
    const unsigned lo_z = z_key(r, lo_x, lo_y), hi_z = z_key(r, hi_x, hi_y);
    const std::vector<int>& index = r->bending;
    const int size = static_cast<int>(index.size());
    auto place_of = [&](unsigned z) {
        return static_cast<int>(std::lower_bound(index.begin(), index.end(), z,
                                                 [r](int p, unsigned key) { return at(r, p).z < key; }) -
                                index.begin());
    };
    const int middle = place_of(b.z);
    const int ranges[2][2] = {{middle, size}, {place_of(lo_z), middle}};
    for (const auto& range : ranges)
        for (int k = still_bending(r, range[0]); k < range[1]; k = still_bending(r, k + 1)) {
            const int p = index[static_cast<std::size_t>(k)];
            if (at(r, p).z > hi_z)
                break;
            if (near(p) && blocks(r, a, b, c, p))
                return false;
        }
    return true;
}

int ring_size(const ear_ring* r, int start)
{
    int k = 0, p = start;
    do {
        ++k;
        p = at(r, p).next;
    } while (p != start);
    return k;
}

void emit(const ear_ring* r, int a, int b, int c, std::vector<int>* tri)
{
    tri->insert(tri->end(), {at(r, a).corner, at(r, b).corner, at(r, c).corner});
}

// Drops the corners that make no area: one at the point of the next, one on
// a line with its neighbours. Returns a node still in the ring, or -1 when
// fewer than three are left; *dropped counts them.
int drop_flat(ear_ring* r, int start, int* dropped)
{
    int p = start, stop = start;
    for (;;) {
        const ring_node& n = at(r, p);
        if (n.next == n.prev)
            return -1;
        if (same_point(n, at(r, n.next)) || turn(at(r, n.prev), n, at(r, n.next)) == 0) {
            const int back = n.prev;
            ring_unlink(r, p);
            ++*dropped;
            p = stop = back;
            continue;
        }
        p = n.next;
        if (p == stop)
            return p;
    }
}

// Where the edges before and after a corner's next cross, the triangle of
// the corner before, the corner and the one after next is cut, and the two
// corners between go. Returns a node still in the ring.
int cut_crossings(ear_ring* r, int start, std::vector<int>* tri)
{
    int p = start;
    do {
        const ring_node& n = at(r, p);
        const int a = n.prev, q = n.next, b = at(r, q).next;
        if (at(r, b).next == a || b == a) {
            p = q;
            continue;
        }
        const ring_node& na = at(r, a);
        const ring_node& nb = at(r, b);
        const ring_node& nq = at(r, q);
        const int o1 = turn(na, n, nq), o2 = turn(na, n, nb);
        const int o3 = turn(nq, nb, na), o4 = turn(nq, nb, n);
        if (!same_point(na, nb) && o1 * o2 < 0 && o3 * o4 < 0 && turn(na, n, nb) > 0 &&
            wedge_holds(r, a, nb.x, nb.y) && wedge_holds(r, b, na.x, na.y)) {
            emit(r, a, p, b, tri);
            ring_unlink(r, p);
            ring_unlink(r, q);
            p = start = b;
            continue;
        }
        p = q;
    } while (p != start);
    return p;
}

// Whether a b is a diagonal that meets no edge but at its ends and leaves
// both ends inward.
bool splits(const ear_ring* r, int a, int b, long long* budget)
{
    const ring_node& na = at(r, a);
    const ring_node& nb = at(r, b);
    if (same_point(na, nb) || !wedge_holds(r, a, nb.x, nb.y) || !wedge_holds(r, b, na.x, na.y))
        return false;
    int p = a;
    do {
        const ring_node& e = at(r, p);
        const int q = e.next;
        --*budget;
        if (p != a && p != b && q != a && q != b && segments_meet(e, at(r, q), na, nb))
            return false;
        if ((p != a && p != b && turn(na, nb, e) == 0 && segments_meet(na, nb, e, e)))
            return false;
        p = q;
    } while (p != a);
    return true;
}

// Splits the ring along the first diagonal that splits it; false when none
// was found within the budget.
bool split_ring(ear_ring* r, int start, int* one, int* two)
{
    long long budget = split_edge_budget;
    int a = start;
    do {
        for (int b = at(r, at(r, a).next).next; b != at(r, a).prev; b = at(r, b).next) {
            if (budget <= 0)
                return false;
            if (at(r, a).corner != at(r, b).corner && splits(r, a, b, &budget)) {
                *two = ring_split(r, a, b);
                *one = a;
                return true;
            }
        }
        a = at(r, a).next;
    } while (a != start);
    return false;
}

void index_ring(ear_ring* r, int start, bool frame)
{
    if (ring_size(r, start) >= indexed_least_corners) {
        ring_index(r, start, frame);
        return;
    }
    r->indexed = false;
    int p = start;
    do {
        ring_node& n = r->node[static_cast<std::size_t>(p)];
        n.bends = turn(at(r, n.prev), n, at(r, n.next)) <= 0;
        p = n.next;
    } while (p != start);
}

// The square of the radius of the circle through a corner and its
// neighbours, where it turns left; else infinity. Each product rounded on
// its own: the order of the ears rests on it.
double circle_size(const ear_ring* r, int p)
{
    const ring_node& b = at(r, p);
    const ring_node& a = at(r, b.prev);
    const ring_node& c = at(r, b.next);
    if (turn(a, b, c) <= 0)
        return INFINITY;
    const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
    const double bcx = static_cast<double>(c.x) - b.x, bcy = static_cast<double>(c.y) - b.y;
    const double cax = static_cast<double>(a.x) - c.x, cay = static_cast<double>(a.y) - c.y;
    const double cross = product(abx, -cay) - product(aby, -cax);
    const double ab = product(abx, abx) + product(aby, aby);
    const double bc = product(bcx, bcx) + product(bcy, bcy);
    const double ca = product(cax, cax) + product(cay, cay);
    const double size = product(product(ab, bc), ca) / product(4.0 * cross, cross);
    return geom::is_nan(size) ? INFINITY : size;
}

struct small_ear {
    double size;
    int node;
    unsigned version;
};

bool later(const small_ear& x, const small_ear& y)
{
    return x.size != y.size ? x.size > y.size : x.node > y.node;
}

}  // namespace

int cut_queued_ears(ear_ring* r, int start, std::vector<int>* tri, const std::atomic<bool>* stop)
{
    index_ring(r, start, true);
    std::vector<char> queued(r->node.size(), 0);
    std::vector<int> queue;
    int left = 0, p = start;
    do {
        ++left;
        queue.push_back(p);
        queued[static_cast<std::size_t>(p)] = 1;
        p = at(r, p).next;
    } while (p != start);
    // The corner after an ear is passed over once, to the back of the
    // queue: the ears of a round then lie side by side, each triangle small,
    // where taking the next at once would make a fan of ever longer ones.
    std::vector<char> passed(r->node.size(), 0);
    int still = start;
    for (std::size_t head = 0; head < queue.size() && left >= 3; ++head) {
        if (stop_asked(stop))
            break;
        const int b = queue[head];
        if (passed[static_cast<std::size_t>(b)]) {
            passed[static_cast<std::size_t>(b)] = 0;
            queue.push_back(b);
            continue;
        }
        queued[static_cast<std::size_t>(b)] = 0;
        if (at(r, b).gone || !is_ear(r, b, ear_test::strict))
            continue;  // it waits for a neighbour to change
        const int a = at(r, b).prev, c = at(r, b).next;
        emit(r, a, b, c, tri);
        ring_unlink(r, b);
        --left;
        still = a;
        for (int q : {a, c})
            if (!queued[static_cast<std::size_t>(q)]) {
                queued[static_cast<std::size_t>(q)] = 1;
                queue.push_back(q);
            }
        if (head + 1 < queue.size() && queue[head + 1] == c)
            passed[static_cast<std::size_t>(c)] = 1;
    }
    return still;
}

int cut_small_ears(ear_ring* r, int start, std::vector<int>* tri, const std::atomic<bool>* stop)
{
    index_ring(r, start, true);
    std::vector<unsigned> version(r->node.size(), 0);
    std::vector<char> gone(r->node.size(), 0);
    std::vector<small_ear> heap;
    int left = 0, p = start;
    do {
        ++left;
        const double size = circle_size(r, p);
        if (size < INFINITY)
            heap.push_back(small_ear{size, p, 0});
        p = at(r, p).next;
    } while (p != start);
    std::make_heap(heap.begin(), heap.end(), later);
    int still = start;
    while (!heap.empty() && left >= 3) {
        if (stop_asked(stop))
            break;
        std::pop_heap(heap.begin(), heap.end(), later);
        const small_ear e = heap.back();
        heap.pop_back();
        if (gone[static_cast<std::size_t>(e.node)] || e.version != version[static_cast<std::size_t>(e.node)] ||
            !is_ear(r, e.node, ear_test::strict))
            continue;  // it waits for a neighbour to change
        const int a = at(r, e.node).prev, c = at(r, e.node).next;
        emit(r, a, e.node, c, tri);
        ring_unlink(r, e.node);
        gone[static_cast<std::size_t>(e.node)] = 1;
        --left;
        still = a;
        for (int q : {a, c}) {
            const unsigned v = ++version[static_cast<std::size_t>(q)];
            const double size = circle_size(r, q);
            if (size < INFINITY) {
                heap.push_back(small_ear{size, q, v});
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
    return still;
}

ring_cut cut_ring(ear_ring* r, int start, bool fan, std::vector<int>* tri, const std::atomic<bool>* stop)
{
    ring_cut done{0, true};
    std::vector<int> rings{start};
    bool first = true;
    while (!rings.empty()) {
        int ear = rings.back();
        rings.pop_back();
        index_ring(r, ear, first);
        first = false;
        int pass = 0;
        ear_test test = ear_test::strict;
        int round_end = ear;
        while (at(r, ear).prev != at(r, ear).next) {
            if (stop_asked(stop)) {
                done.whole = false;
                return done;
            }
            const int a = at(r, ear).prev, c = at(r, ear).next;
            if (is_ear(r, ear, test)) {
                emit(r, a, ear, c, tri);
                ring_unlink(r, ear);
                ear = round_end = at(r, c).next;
                continue;
            }
            ear = c;
            if (ear != round_end)
                continue;
            // A whole round without an ear.
            done.whole = false;
            if (pass == 0) {
                ear = drop_flat(r, ear, &done.dropped);
                if (ear < 0)
                    break;
            } else if (pass == 1) {
                ear = cut_crossings(r, ear, tri);
            } else if (pass == 2) {
                int one, two;
                if (split_ring(r, ear, &one, &two)) {
                    rings.push_back(two);
                    rings.push_back(one);
                    break;
                }
                test = ear_test::no_corner_inside;
            } else if (pass == 3) {
                test = ear_test::turning_left;
            } else {
                // Left over.
                const int left = ring_size(r, ear);
                done.dropped += left;
                if (fan) {
                    int p = at(r, ear).next;
                    for (; at(r, p).next != ear; p = at(r, p).next)
                        emit(r, ear, p, at(r, p).next, tri);
                }
                break;
            }
            ++pass;
            round_end = ear;
        }
    }
    return done;
}

}  // namespace geom
