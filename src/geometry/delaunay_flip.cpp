#include "geometry/delaunay_flip.h"

#include "geometry/predicates.h"

#include <algorithm>
#include <cstdint>

namespace geom {

namespace {

// Lawson's flips end on a valid triangulation, each edge flipped away at
// most once, so at most one flip for each pair of corners; the bound stands
// guard only where what was given was not one.

struct half_edges {
    int* v;                  // corner numbers, three per triangle
    std::vector<int> twin;   // the opposite half-edge, -1 on the outline
};

int from(const half_edges* h, int e) { return h->v[e]; }
int to(const half_edges* h, int e) { return h->v[e % 3 == 2 ? e - 2 : e + 1]; }
int next_of(int e) { return e % 3 == 2 ? e - 2 : e + 1; }
int prev_of(int e) { return e % 3 == 0 ? e + 2 : e - 1; }

// Pairs every edge with the one running the other way between the same
// corners; an edge met more than twice, or twice the same way, stays on
// its own.
void pair_edges(half_edges* h, int edges)
{
    std::vector<std::uint64_t> key(static_cast<std::size_t>(edges));
    std::vector<int> order(static_cast<std::size_t>(edges));
    for (int e = 0; e < edges; ++e) {
        const std::uint32_t a = static_cast<std::uint32_t>(from(h, e)), b = static_cast<std::uint32_t>(to(h, e));
        key[static_cast<std::size_t>(e)] = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
        order[static_cast<std::size_t>(e)] = e;
    }
    std::sort(order.begin(), order.end(), [&key](int a, int b) {
        return key[static_cast<std::size_t>(a)] != key[static_cast<std::size_t>(b)]
                   ? key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)]
                   : a < b;
    });
    h->twin.assign(static_cast<std::size_t>(edges), -1);
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && key[static_cast<std::size_t>(order[j])] == key[static_cast<std::size_t>(order[i])])
            ++j;
        const int a = order[i];
        if (j == i + 2 && from(h, a) == to(h, order[i + 1])) {
            h->twin[static_cast<std::size_t>(a)] = order[i + 1];
            h->twin[static_cast<std::size_t>(order[i + 1])] = a;
        }
        i = j;
    }
}

void set_twin(half_edges* h, int e, int t)
{
    h->twin[static_cast<std::size_t>(e)] = t;
    if (t >= 0)
        h->twin[static_cast<std::size_t>(t)] = e;
}

}  // namespace

void flip_to_delaunay(const plane_point* pts, std::vector<int>* tri, std::size_t first,
                      const std::atomic<bool>* stop)
{
    const int edges = static_cast<int>(tri->size() - first);
    if (edges < 6)
        return;
    half_edges h{tri->data() + first, {}};
    pair_edges(&h, edges);
    std::vector<int> stack;
    for (int e = 0; e < edges; ++e)
        if (h.twin[static_cast<std::size_t>(e)] > e)
            stack.push_back(e);
    const long long corners = edges / 3 + 2;
    long long guard = corners * (corners - 1) / 2 + 64;
    auto p = [pts](int c) { return pts[c]; };
    // Edges looked at until the stop is next read.
    constexpr int edges_between_stops = 4096;
    int until_stop = edges_between_stops;
    while (!stack.empty() && guard > 0) {
        if (--until_stop == 0) {
            if (stop && stop->load(std::memory_order_relaxed))
                return;
            until_stop = edges_between_stops;
        }
        const int e = stack.back();
        stack.pop_back();
        const int f = h.twin[static_cast<std::size_t>(e)];
        if (f < 0)
            continue;
        // e runs i to j in the triangle i j k; f runs j to i in j i l.
        const int i = from(&h, e), j = to(&h, e);
        const int k = h.v[prev_of(e)], l = h.v[prev_of(f)];
        const plane_point pi = p(i), pj = p(j), pk = p(k), pl = p(l);
        if (incircle(pi.u, pi.v, pj.u, pj.v, pk.u, pk.v, pl.u, pl.v) <= 0)
            continue;
        if (orient2d(pk.u, pk.v, pi.u, pi.v, pl.u, pl.v) <= 0 || orient2d(pl.u, pl.v, pj.u, pj.v, pk.u, pk.v) <= 0)
            continue;
        --guard;
        // The triangles become k i l (in e's place) and l j k (in f's).
        const int e1 = next_of(e), e2 = prev_of(e);  // j k, k i
        const int f1 = next_of(f), f2 = prev_of(f);  // i l, l j
        const int t_jk = h.twin[static_cast<std::size_t>(e1)], t_ki = h.twin[static_cast<std::size_t>(e2)];
        const int t_il = h.twin[static_cast<std::size_t>(f1)], t_lj = h.twin[static_cast<std::size_t>(f2)];
        // Slot e: k -> i, e1: i -> l, e2: l -> k.
        h.v[e] = k;
        h.v[e1] = i;
        h.v[e2] = l;
        // Slot f: l -> j, f1: j -> k, f2: k -> l.
        h.v[f] = l;
        h.v[f1] = j;
        h.v[f2] = k;
        set_twin(&h, e, t_ki);
        set_twin(&h, e1, t_il);
        set_twin(&h, f, t_lj);
        set_twin(&h, f1, t_jk);
        set_twin(&h, e2, f2);
        for (int g : {e, e1, f, f1})
            if (h.twin[static_cast<std::size_t>(g)] >= 0)
                stack.push_back(g);
    }
}

}  // namespace geom
