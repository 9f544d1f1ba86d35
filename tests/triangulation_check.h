#pragma once

// What makes a triangulation of a polygon valid, judged exactly, and the
// polygons to hold a cutter to it: seeded, the same on every platform, and
// simple by construction. Free of any test framework, so that a fuzz target
// can use it as the tests do.
//
// A polygon is judged in the plane onto which its outline projects best: the
// axis of the largest component of the outline's Newell normal is dropped
// (ties: z, then y, then x) and the other two kept in cyclic order, (x, y)
// without z, (y, z) without x, (z, x) without y, so that the sign of a
// ring's area there is the sign of the dropped component. The signs come
// from the exact predicates on the corners' floats and from an exact sum,
// never from rounded arithmetic, and nothing here shares code with a cutter.

#include <zobrix/zobrix.h>

#include "geometry/predicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tricheck {

// ---------------------------------------------------------------------------
// The plane a polygon is judged in.

// A sum of products of two floats, held exactly: a two's complement integer
// of 32-bit limbs counting units of 2^-320. A product of two floats is a
// whole multiple of 2^-298 and below 2^256, so 640 bits hold the sum of
// 2^31 of them with room for the sign.
struct exact_sum {
    std::uint32_t limb[20] = {};
};

// *s plus (or minus, with negate) a * b.
inline void add_product(exact_sum* s, float a, float b, bool negate)
{
    const double p = static_cast<double>(a) * static_cast<double>(b);  // exact: 48 bits at most
    if (p == 0)
        return;
    if (p < 0)
        negate = !negate;
    int e = 0;
    const double m = std::frexp(std::fabs(p), &e);  // |p| = m 2^e, 1/2 <= m < 1
    std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(m, 53));
    int shift = e - 53 + 320;
    if (shift < 0) {  // only zero bits go: p is a multiple of 2^-298
        bits >>= -shift;
        shift = 0;
    }
    const int r = shift % 32;
    const std::uint64_t lo = (bits & 0xffffffffu) << r;  // below 2^64
    const std::uint64_t hi = (bits >> 32) << r;          // below 2^53
    const std::uint64_t mid = (lo >> 32) + (hi & 0xffffffffu);
    const std::uint64_t part[3] = {lo & 0xffffffffu, mid & 0xffffffffu, (hi >> 32) + (mid >> 32)};
    // Minus x is plus (not x) plus one; below the product's first limb, not x
    // is all ones, which the one carries through as zeros.
    std::uint64_t carry = negate ? 1 : 0;
    for (int i = shift / 32, k = 0; i < 20; ++i, ++k) {
        std::uint64_t add = k < 3 ? part[k] : 0;
        if (negate)
            add = ~add & 0xffffffffu;
        const std::uint64_t t = s->limb[i] + add + carry;
        s->limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
}

inline bool negative(const exact_sum& s) { return (s.limb[19] >> 31) != 0; }

inline int sign(const exact_sum& s)
{
    if (negative(s))
        return -1;
    for (std::uint32_t l : s.limb)
        if (l != 0)
            return 1;
    return 0;
}

inline exact_sum magnitude(const exact_sum& s)
{
    if (!negative(s))
        return s;
    exact_sum m;
    std::uint64_t carry = 1;
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(~s.limb[i]) + carry;
        m.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return m;
}

// -1, 0, 1 as |a| is below, equal to or above |b|.
inline int compare_magnitudes(const exact_sum& a, const exact_sum& b)
{
    const exact_sum ma = magnitude(a), mb = magnitude(b);
    for (int i = 19; i >= 0; --i)
        if (ma.limb[i] != mb.limb[i])
            return ma.limb[i] < mb.limb[i] ? -1 : 1;
    return 0;
}

// Twice the ring's vector area, Newell's normal, exactly: component z is
// the sum of x_i y_j - x_j y_i over the edges i -> j, and so on cyclically.
inline void newell_normal(std::span<const zobrix::point> ring, exact_sum normal[3])
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const zobrix::point& a = ring[i];
        const zobrix::point& b = ring[(i + 1) % n];
        add_product(&normal[0], a.y, b.z, false);
        add_product(&normal[0], b.y, a.z, true);
        add_product(&normal[1], a.z, b.x, false);
        add_product(&normal[1], b.z, a.x, true);
        add_product(&normal[2], a.x, b.y, false);
        add_product(&normal[2], b.x, a.y, true);
    }
}

// The axis dropped (0 x, 1 y, 2 z) and the sign of the ring's area in the
// plane of the other two; orientation 0 when the ring has no area there.
struct plane_view {
    int dropped;
    int orientation;
};

inline plane_view view_of(std::span<const zobrix::point> ring)
{
    exact_sum normal[3];
    newell_normal(ring, normal);
    int dropped = 2;
    if (compare_magnitudes(normal[2], normal[0]) < 0 || compare_magnitudes(normal[2], normal[1]) < 0)
        dropped = compare_magnitudes(normal[1], normal[0]) >= 0 ? 1 : 0;
    return plane_view{dropped, sign(normal[dropped])};
}

// The ring's orientation in the plane that drops axis `dropped`.
inline int orientation_in(std::span<const zobrix::point> ring, int dropped)
{
    exact_sum normal[3];
    newell_normal(ring, normal);
    return sign(normal[dropped]);
}

struct flat {
    float u, v;
};

inline flat project(const zobrix::point& p, int dropped)
{
    if (dropped == 2)
        return flat{p.x, p.y};
    if (dropped == 0)
        return flat{p.y, p.z};
    return flat{p.z, p.x};
}

inline int orient(const flat& a, const flat& b, const flat& c)
{
    return geom::orient2d(a.u, a.v, b.u, b.v, c.u, c.v);
}

// ---------------------------------------------------------------------------
// The rings of a polygon.

// Each ring's first corner and one past its last: the outline, then each hole.
// Empty when hole_starts does not increase strictly within the corners.
inline std::vector<std::pair<int, int>> rings_of(int n, std::span<const int> hole_starts)
{
    std::vector<std::pair<int, int>> rings;
    int start = 0;
    for (int h : hole_starts) {
        if (h <= start || h >= n)
            return {};
        rings.emplace_back(start, h);
        start = h;
    }
    if (n > start)
        rings.emplace_back(start, n);
    return rings;
}

inline bool finite(const zobrix::point& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// ---------------------------------------------------------------------------
// The judge.

// Whether two cuts are the same triangles, corner for corner, in order.
inline bool same_triangles(std::span<const zobrix::triangle> a, std::span<const zobrix::triangle> b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].a != b[i].a || a[i].b != b[i].b || a[i].c != b[i].c)
            return false;
    return true;
}

// What both judges first ask of the rings: hole starts increasing within
// the corners, every ring of three corners or more, every corner finite, an
// outline with an area; the rings and the outline's plane into *rings and
// *view.
inline std::string rings_fault(std::span<const zobrix::point> corners, std::span<const int> hole_starts,
                               std::vector<std::pair<int, int>>* rings, plane_view* view)
{
    *rings = rings_of(static_cast<int>(corners.size()), hole_starts);
    if (rings->empty() || rings->size() != hole_starts.size() + 1)
        return "hole starts not increasing within the corners";
    for (const auto& [start, end] : *rings)
        if (end - start < 3)
            return "a ring of fewer than three corners";
    for (const zobrix::point& c : corners)
        if (!finite(c))
            return "a corner not finite";
    *view = view_of(corners.subspan(0, (*rings)[0].second));
    if (view->orientation == 0)
        return "outline of no area";
    return std::string();
}

// Why these triangles are not a valid triangulation of the polygon (its
// corners: the outline's, then each hole's, the holes turning against the
// outline), or "" when they are. Valid: n + 2h - 2 triangles, every corner
// used, every triangle strictly of the outline's orientation in its plane,
// no directed edge twice, every ring edge once in the ring's own direction
// and every other edge twice, once each way. A hole's own direction is the
// right one for its edges too: turning against the outline, it has the
// polygon on the same side as the outline has, the side every triangle has
// inside. With delaunay, also every inner edge locally Delaunay: the corner
// across it not strictly inside the circle through the triangle on this side.
//
// Why that suffices: each triangle winds once round the points inside it and
// their edges cancel in pairs but for the rings' own, so every point is
// covered as often as the rings wind round it, once inside and never outside.
inline std::string triangulation_fault(std::span<const zobrix::point> corners, std::span<const int> hole_starts,
                                       std::span<const zobrix::triangle> triangles, bool delaunay = false)
{
    const int n = static_cast<int>(corners.size());
    std::vector<std::pair<int, int>> rings;
    plane_view view;
    const std::string why = rings_fault(corners, hole_starts, &rings, &view);
    if (!why.empty())
        return why;
    for (std::size_t k = 1; k < rings.size(); ++k) {
        const auto [start, end] = rings[k];
        const int o = orientation_in(corners.subspan(start, end - start), view.dropped);
        if (o != -view.orientation)
            return "hole " + std::to_string(k - 1) + " not turning against the outline";
    }
    std::vector<flat> p(corners.size());
    for (int i = 0; i < n; ++i)
        p[i] = project(corners[i], view.dropped);
    std::vector<int> next(corners.size());
    for (const auto& [start, end] : rings)
        for (int i = start; i < end; ++i)
            next[i] = i + 1 < end ? i + 1 : start;

    const long expected = n + 2L * static_cast<long>(hole_starts.size()) - 2;
    if (static_cast<long>(triangles.size()) != expected)
        return std::to_string(triangles.size()) + " triangles, " + std::to_string(expected) + " expected";
    std::vector<char> used(corners.size(), 0);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const zobrix::triangle& tri = triangles[t];
        const std::string name = "triangle " + std::to_string(t) + " (" + std::to_string(tri.a) + "," +
                                 std::to_string(tri.b) + "," + std::to_string(tri.c) + ")";
        for (int c : {tri.a, tri.b, tri.c})
            if (c < 0 || c >= n)
                return name + " names no corner";
        if (tri.a == tri.b || tri.b == tri.c || tri.c == tri.a)
            return name + " repeats a corner";
        const int o = orient(p[tri.a], p[tri.b], p[tri.c]);
        if (o == 0)
            return name + " has zero area";
        if (o != view.orientation)
            return name + " is flipped";
        used[tri.a] = used[tri.b] = used[tri.c] = 1;
    }
    for (int i = 0; i < n; ++i)
        if (!used[i])
            return "corner " + std::to_string(i) + " unused";

    // Every directed edge with the corner across it, sorted to be looked up.
    struct edge {
        std::uint64_t key;
        int across;
    };
    auto key = [](int a, int b) { return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b); };
    std::vector<edge> edges;
    edges.reserve(3 * triangles.size());
    for (const zobrix::triangle& tri : triangles) {
        edges.push_back(edge{key(tri.a, tri.b), tri.c});
        edges.push_back(edge{key(tri.b, tri.c), tri.a});
        edges.push_back(edge{key(tri.c, tri.a), tri.b});
    }
    std::sort(edges.begin(), edges.end(), [](const edge& x, const edge& y) { return x.key < y.key; });
    auto find = [&edges](std::uint64_t k) -> const edge* {
        auto it = std::lower_bound(edges.begin(), edges.end(), k,
                                   [](const edge& x, std::uint64_t v) { return x.key < v; });
        return it != edges.end() && it->key == k ? &*it : nullptr;
    };
    auto edge_name = [](std::uint64_t k) {
        return std::to_string(k >> 32) + "->" + std::to_string(k & 0xffffffffu);
    };
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (edges[i].key == edges[i - 1].key)
            return "edge " + edge_name(edges[i].key) + " used twice (triangles overlap)";
    for (const edge& e : edges) {
        const int a = static_cast<int>(e.key >> 32), b = static_cast<int>(e.key & 0xffffffffu);
        if (next[b] == a && next[a] != b)
            return "ring edge " + edge_name(key(b, a)) + " used backwards (a triangle outside)";
    }
    for (const edge& e : edges) {
        const int a = static_cast<int>(e.key >> 32), b = static_cast<int>(e.key & 0xffffffffu);
        if (next[a] != b && !find(key(b, a)))
            return "edge " + edge_name(e.key) + " has no triangle on its other side";
    }
    for (int i = 0; i < n; ++i)
        if (!find(key(i, next[i])))
            return "ring edge " + edge_name(key(i, next[i])) + " not covered";
    if (!delaunay)
        return "";
    for (const edge& e : edges) {
        const int a = static_cast<int>(e.key >> 32), b = static_cast<int>(e.key & 0xffffffffu);
        if (a > b || next[a] == b || next[b] == a)
            continue;
        const flat &pa = p[a], &pb = p[b], &pc = p[e.across], &pd = p[find(key(b, a))->across];
        if (geom::incircle(pa.u, pa.v, pb.u, pb.v, pc.u, pc.v, pd.u, pd.v) * view.orientation > 0)
            return "edge " + edge_name(e.key) + " not locally Delaunay";
    }
    return "";
}

// ---------------------------------------------------------------------------
// Whether a polygon is simple in its plane, exactly: no ring meets itself
// but where neighbouring edges share their corner, no two rings meet, every
// hole inside the outline and outside every other hole, and the holes turn
// against the outline. "" when simple, else why not. Quadratic in the
// corners: for the few thousand a fuzz input or a generator's check has.

// Whether c, on the line through a and b, lies on the closed segment ab.
inline bool within(const flat& a, const flat& b, const flat& c)
{
    return std::min(a.u, b.u) <= c.u && c.u <= std::max(a.u, b.u) && std::min(a.v, b.v) <= c.v &&
           c.v <= std::max(a.v, b.v);
}

inline bool segments_meet(const flat& a, const flat& b, const flat& c, const flat& d)
{
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
           (o4 == 0 && within(c, d, b));
}

// Whether q lies inside the ring, q on none of its edges: the edges that
// cross the ray from q towards +u, counted by parity.
inline bool inside_ring(const std::vector<flat>& p, int start, int end, const flat& q)
{
    bool in = false;
    for (int i = start; i < end; ++i) {
        const flat& a = p[i];
        const flat& b = p[i + 1 < end ? i + 1 : start];
        if (a.v <= q.v && q.v < b.v && orient(a, b, q) > 0)
            in = !in;
        else if (b.v <= q.v && q.v < a.v && orient(a, b, q) < 0)
            in = !in;
    }
    return in;
}

inline std::string simple_polygon_fault(std::span<const zobrix::point> corners, std::span<const int> hole_starts)
{
    const int n = static_cast<int>(corners.size());
    std::vector<std::pair<int, int>> rings;
    plane_view view;
    const std::string why = rings_fault(corners, hole_starts, &rings, &view);
    if (!why.empty())
        return why;
    std::vector<flat> p(corners.size());
    std::vector<int> next(corners.size()), ring(corners.size());
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (int i = rings[k].first; i < rings[k].second; ++i) {
            p[i] = project(corners[i], view.dropped);
            next[i] = i + 1 < rings[k].second ? i + 1 : rings[k].first;
            ring[i] = static_cast<int>(k);
        }
    for (int i = 0; i < n; ++i)
        if (p[i].u == p[next[i]].u && p[i].v == p[next[i]].v)
            return "corner " + std::to_string(i) + " repeated";
    for (int i = 0; i < n; ++i) {
        const flat &a = p[i], &b = p[next[i]];
        for (int j = i + 1; j < n; ++j) {
            const flat &c = p[j], &d = p[next[j]];
            if (next[i] == j || next[j] == i) {
                // Neighbours share a corner; they meet elsewhere only by
                // folding back along one line.
                const flat& shared = next[i] == j ? b : a;
                const flat& far_i = next[i] == j ? a : b;
                const flat& far_j = next[i] == j ? d : c;
                if (orient(far_i, shared, far_j) == 0 &&
                    (within(shared, far_i, far_j) || within(shared, far_j, far_i)))
                    return "edges at corner " + std::to_string(next[i] == j ? j : i) + " fold back";
                continue;
            }
            if (segments_meet(a, b, c, d))
                return "edges from corners " + std::to_string(i) + " and " + std::to_string(j) + " meet";
        }
    }
    for (std::size_t k = 1; k < rings.size(); ++k) {
        const auto [start, end] = rings[k];
        if (orientation_in(corners.subspan(start, end - start), view.dropped) != -view.orientation)
            return "hole " + std::to_string(k - 1) + " not turning against the outline";
        if (!inside_ring(p, rings[0].first, rings[0].second, p[start]))
            return "hole " + std::to_string(k - 1) + " outside the outline";
        for (std::size_t m = 1; m < rings.size(); ++m)
            if (m != k && inside_ring(p, rings[m].first, rings[m].second, p[start]))
                return "hole " + std::to_string(k - 1) + " inside hole " + std::to_string(m - 1);
    }
    return "";
}

// ---------------------------------------------------------------------------
// Polygons, from a seeded std::mt19937 (whose stream the standard fixes) by
// its raw 32-bit draws alone: the standard's distributions differ between
// libraries. Every corner has whole coordinates below 2^21 in size, so that
// the moves below stay exact, and every ring is simple by construction.

struct polygon {
    std::vector<zobrix::point> corners;  // the outline's, then each hole's
    std::vector<int> hole_starts;
};

enum class shape { convex, star, comb, spiral, random_star, grid, holes };

inline const char* shape_name(shape s)
{
    switch (s) {
    case shape::convex: return "convex";
    case shape::star: return "star";
    case shape::comb: return "comb";
    case shape::spiral: return "spiral";
    case shape::random_star: return "random star";
    case shape::grid: return "grid";
    case shape::holes: return "holes";
    }
    return "?";
}

// A whole number in [lo, hi], from the draw's high bits.
inline long draw(std::mt19937& rng, long lo, long hi)
{
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<long>((static_cast<std::uint64_t>(rng()) * span) >> 32);
}

struct lattice_point {
    long x, y;
};

inline long long cross(const lattice_point& o, const lattice_point& a, const lattice_point& b)
{
    return static_cast<long long>(a.x - o.x) * (b.y - o.y) - static_cast<long long>(a.y - o.y) * (b.x - o.x);
}

// The point at parameter t of 4 k round the circle of radius r about c, to
// the nearest whole point: the rational parametrisation ((k^2 - s^2), 2 s k)
// / (k^2 + s^2) in each quarter, in integers, so that no sine of a C
// library decides it.
inline lattice_point on_circle(long t, long k, long r, lattice_point c)
{
    const long s = t % k;
    const long long kk = static_cast<long long>(k) * k, ss = static_cast<long long>(s) * s;
    const long long den = kk + ss;
    auto rounded = [den](long long num) {
        return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
    };
    long x = static_cast<long>(rounded(r * (kk - ss))), y = static_cast<long>(rounded(r * 2LL * s * k));
    for (long q = (t / k) % 4; q > 0; --q) {
        const long x0 = x;
        x = -y;
        y = x0;
    }
    return lattice_point{c.x + x, c.y + y};
}

// Whether the ring winds once round c, every edge turning counter-clockwise
// about it: then it is star-shaped about c, and simple.
inline bool star_shaped_about(const std::vector<lattice_point>& ring, lattice_point c)
{
    const std::size_t n = ring.size();
    int turns = 0;
    auto upper = [&c](const lattice_point& p) { return p.y > c.y || (p.y == c.y && p.x > c.x); };
    for (std::size_t i = 0; i < n; ++i) {
        const lattice_point &a = ring[i], &b = ring[(i + 1) % n];
        if (cross(c, a, b) <= 0)
            return false;
        if (!upper(a) && upper(b))
            ++turns;
    }
    return turns == 1;
}

// n corners about c at radii between r_in and r_out (alternating between the
// two with `alternate`), one in each of n equal sectors of the circle at a
// random place in it.
inline std::vector<lattice_point> star_ring(std::mt19937& rng, int n, lattice_point c, long r_in, long r_out,
                                            bool alternate)
{
    const long k = 1L << 15;  // a quarter circle's parameter steps
    for (;;) {
        std::vector<lattice_point> ring;
        for (int i = 0; i < n; ++i) {
            // (A long may have 32 bits, too few for i 4 k.)
            const long sector = 4 * k / n;
            const long t = static_cast<long>(4LL * k * i / n) + draw(rng, 0, sector * 4 / 5);
            const long r = alternate ? (i % 2 ? r_in : r_out) : draw(rng, r_in, r_out);
            ring.push_back(on_circle(t, k, r, c));
        }
        if (star_shaped_about(ring, c))
            return ring;
    }
}

// A convex ring of n corners, every one a strict turn: edges of distinct
// whole directions, in the order of their angles, summing to nothing. The
// directions come in opposite pairs, with three more whose sum is nothing
// for odd n: a lattice polygon near a rounded square, its turns small.
inline std::vector<lattice_point> convex_ring(std::mt19937& rng, int n)
{
    std::vector<lattice_point> steps;
    if (n % 2) {
        steps = {{2, -1}, {-1, 2}, {-1, -1}};
        n -= 3;
    }
    const int pairs = n / 2;
    // Random primitive directions of the upper half plane, from a square
    // holding about twice as many as needed.
    long size = 1;
    while (static_cast<long>((size * size) * 6 / 5) < 2L * pairs + 8)
        ++size;
    std::vector<lattice_point> pool;
    for (long y = 0; y <= size; ++y)
        for (long x = -size; x <= size; ++x) {
            if (y == 0 && x <= 0)
                continue;
            long a = x < 0 ? -x : x, b = y;
            while (b) {
                const long t = a % b;
                a = b;
                b = t;
            }
            if (a != 1)
                continue;
            // Not along the three's directions, so that no two edges are parallel.
            if ((x == 2 && y == -1) || (x == -2 && y == 1) || (x == -1 && y == 2) || (x == 1 && y == 1))
                continue;
            pool.push_back(lattice_point{x, y});
        }
    for (std::size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[static_cast<std::size_t>(draw(rng, 0, static_cast<long>(i) - 1))]);
    for (int i = 0; i < pairs; ++i) {
        steps.push_back(pool[i]);
        steps.push_back(lattice_point{-pool[i].x, -pool[i].y});
    }
    auto half = [](const lattice_point& d) { return d.y > 0 || (d.y == 0 && d.x > 0) ? 0 : 1; };
    std::sort(steps.begin(), steps.end(), [&half](const lattice_point& a, const lattice_point& b) {
        if (half(a) != half(b))
            return half(a) < half(b);
        return cross(lattice_point{0, 0}, a, b) > 0;
    });
    std::vector<lattice_point> ring;
    lattice_point at{0, 0};
    for (const lattice_point& d : steps) {
        ring.push_back(at);
        at = lattice_point{at.x + d.x, at.y + d.y};
    }
    return ring;
}

// A comb: a base with teeth of random widths and heights along its top,
// 4 t corners.
inline std::vector<lattice_point> comb_ring(std::mt19937& rng, int teeth)
{
    const long base = draw(rng, 1, 64);
    std::vector<long> left(teeth), right(teeth), height(teeth);
    long x = 0;
    for (int i = 0; i < teeth; ++i) {
        if (i > 0)
            x += draw(rng, 1, 8);  // the gap
        left[i] = x;
        x += draw(rng, 1, 8);
        right[i] = x;
        height[i] = base + draw(rng, 1, 4096);
    }
    std::vector<lattice_point> ring{{0, 0}, {x, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        if (i < teeth - 1)
            ring.push_back(lattice_point{right[i], base});
        ring.push_back(lattice_point{right[i], height[i]});
        ring.push_back(lattice_point{left[i], height[i]});
        if (i > 0)
            ring.push_back(lattice_point{left[i], base});
    }
    return ring;
}

// A strip of width 2 h round a square spiral whose arms lie 4 h apart:
// its right side outwards, then its left side back, 2 (arms + 1) corners
// (one more, on the end, for odd).
inline std::vector<lattice_point> spiral_ring(std::mt19937& rng, int n)
{
    const long h = draw(rng, 1, 3), d = 4 * h;
    const int arms = std::max(1, n / 2 - 1);
    const lattice_point dir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    std::vector<lattice_point> centre{{0, 0}};
    for (int j = 0; j < arms; ++j) {
        const long length = (j / 2 + 2) * d;
        const lattice_point& c = centre.back();
        centre.push_back(lattice_point{c.x + length * dir[j % 4].x, c.y + length * dir[j % 4].y});
    }
    // The left normal of each arm's direction, summed at each turn: a corner
    // of the strip lies h along each of its two arms' normals.
    std::vector<lattice_point> left_side, right_side;
    for (int j = 0; j <= arms; ++j) {
        lattice_point off{0, 0};
        for (int a : {j - 1, j})
            if (a >= 0 && a < arms)
                off = lattice_point{off.x - h * dir[a % 4].y, off.y + h * dir[a % 4].x};
        left_side.push_back(lattice_point{centre[j].x + off.x, centre[j].y + off.y});
        right_side.push_back(lattice_point{centre[j].x - off.x, centre[j].y - off.y});
    }
    std::vector<lattice_point> ring(right_side);
    if (n % 2 && n > 4)
        ring.push_back(centre.back());
    ring.insert(ring.end(), left_side.rbegin(), left_side.rend());
    return ring;
}

// A polygon of unit columns between a random bottom and top, every whole
// point of its outline a corner: straight runs of many corners on a line.
inline std::vector<lattice_point> grid_ring(std::mt19937& rng, int n)
{
    const int columns = std::max(1, n / 6);
    std::vector<long> bottom(columns), top(columns);
    bottom[0] = 0;
    top[0] = draw(rng, 1, 4);
    for (int i = 1; i < columns; ++i) {
        // Each column overlaps its neighbour by at least one unit.
        for (;;) {
            bottom[i] = bottom[i - 1] + draw(rng, -2, 2);
            top[i] = top[i - 1] + draw(rng, -2, 2);
            if (bottom[i] < top[i] && std::max(bottom[i], bottom[i - 1]) < std::min(top[i], top[i - 1]))
                break;
        }
    }
    std::vector<lattice_point> ring;
    auto run_to = [&ring](lattice_point to) {
        lattice_point at = ring.back();
        while (at.x != to.x || at.y != to.y) {
            at.x += (to.x > at.x) - (to.x < at.x);
            at.y += (to.y > at.y) - (to.y < at.y);
            ring.push_back(at);
        }
    };
    ring.push_back(lattice_point{0, bottom[0]});
    for (int i = 0; i < columns; ++i) {
        if (i > 0)
            run_to(lattice_point{i, bottom[i]});
        run_to(lattice_point{i + 1, bottom[i]});
    }
    for (int i = columns - 1; i >= 0; --i) {
        run_to(lattice_point{i + 1, top[i]});
        run_to(lattice_point{i, top[i]});
    }
    run_to(lattice_point{0, bottom[0]});
    ring.pop_back();  // the first corner again
    return ring;
}

inline void append_ring(polygon* p, const std::vector<lattice_point>& ring)
{
    for (const lattice_point& q : ring)
        p->corners.push_back(zobrix::point{static_cast<float>(q.x), static_cast<float>(q.y), 0.0f});
}

// A square outline round a grid of cells, a corner at every cell's side,
// and in each of `holes` cells a small star turning the other way.
inline polygon holes_polygon(std::mt19937& rng, int holes, int hole_corners)
{
    int columns = 1;
    while (columns * columns < holes)
        ++columns;
    const int rows = (holes + columns - 1) / columns;
    const long cell = 16L * std::max(hole_corners, 4);
    std::vector<lattice_point> outline;
    for (int i = 0; i < columns; ++i)
        outline.push_back(lattice_point{i * cell, 0});
    for (int j = 0; j < rows; ++j)
        outline.push_back(lattice_point{columns * cell, j * cell});
    for (int i = columns; i > 0; --i)
        outline.push_back(lattice_point{i * cell, rows * cell});
    for (int j = rows; j > 0; --j)
        outline.push_back(lattice_point{0, j * cell});
    polygon p;
    append_ring(&p, outline);
    for (int h = 0; h < holes; ++h) {
        const lattice_point c{(h % columns) * cell + cell / 2, (h / columns) * cell + cell / 2};
        std::vector<lattice_point> star = star_ring(rng, hole_corners, c, cell / 8, cell * 9 / 20, false);
        std::reverse(star.begin(), star.end());
        p.hole_starts.push_back(static_cast<int>(p.corners.size()));
        append_ring(&p, star);
    }
    return p;
}

// A polygon of the shape, of about `size` corners (exactly, but where the
// shape cannot have that many; for holes, size sets how many holes and how
// big), in the plane z = 0, counter-clockwise.
inline polygon make_polygon(shape s, int size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const long big = 1L << 20;
    polygon p;
    switch (s) {
    case shape::convex: append_ring(&p, convex_ring(rng, std::max(size, 3))); break;
    case shape::star:
        append_ring(&p, star_ring(rng, std::max(size, 3), {0, 0}, draw(rng, big / 8, big / 2), big - 1, true));
        break;
    case shape::random_star: append_ring(&p, star_ring(rng, std::max(size, 3), {0, 0}, big / 8, big - 1, false)); break;
    case shape::comb: append_ring(&p, comb_ring(rng, std::max(size / 4, 1))); break;
    case shape::spiral: append_ring(&p, spiral_ring(rng, std::max(size, 4))); break;
    case shape::grid: append_ring(&p, grid_ring(rng, size)); break;
    case shape::holes: {
        const int holes = std::clamp(size / 12, 1, 100);
        const int each = std::clamp(size / (2 * holes), 3, 200);
        p = holes_polygon(rng, holes, static_cast<int>(draw(rng, 3, each)));
        break;
    }
    }
    return p;
}

// ---------------------------------------------------------------------------
// Moves that keep a simple polygon simple, every one exact on such corners:
// the results are the same numbers the mapping gives, so nothing is rounded.
// Each returns false where a result would not be exact, which would make
// the case wrong, not the cutter.

enum class move { mirror, reverse, to_xz, to_yz, shear, tilt, far, scale };

// The float equal to v, if there is one.
inline bool exact_float(double v, float* out)
{
    *out = static_cast<float>(v);
    return static_cast<double>(*out) == v;
}

inline bool apply_move(polygon* p, move m, int exponent = 0)
{
    const std::vector<std::pair<int, int>> rings =
        rings_of(static_cast<int>(p->corners.size()), p->hole_starts);
    if (m == move::reverse) {
        for (const auto& [start, end] : rings)
            std::reverse(p->corners.begin() + start, p->corners.begin() + end);
        return true;
    }
    bool exact = true;
    for (zobrix::point& c : p->corners) {
        const double x = c.x, y = c.y, z = c.z;
        double to[3] = {x, y, z};
        switch (m) {
        case move::mirror: to[0] = -x; break;
        case move::to_xz: to[0] = x; to[1] = z; to[2] = y; break;   // seen from -y: mirrored
        case move::to_yz: to[0] = z; to[1] = x; to[2] = y; break;   // seen from +x: (x, y) kept
        case move::shear: to[2] = z + x + y; break;                 // normal (-1, -1, 1): a tie
        case move::tilt: to[2] = z + 3 * x - 2 * y; break;          // normal (-3, 2, 1): x dropped
        case move::far:
            for (double& t : to)
                t += std::ldexp(1.0, exponent);
            break;
        case move::scale:
            for (double& t : to)
                t = std::ldexp(t, exponent);
            break;
        case move::reverse: break;
        }
        exact = exact_float(to[0], &c.x) && exact_float(to[1], &c.y) && exact_float(to[2], &c.z) && exact;
    }
    return exact;
}

// A rotation by the whole quaternion (a, b, c, d) over its squared length,
// rounded to floats: slightly off any plane, and simple in its projection
// only as far as simple_polygon_fault finds it so.
inline void rotate(polygon* p, long a, long b, long c, long d)
{
    const long n = a * a + b * b + c * c + d * d;
    const long m[3][3] = {{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
                          {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
                          {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}};
    for (zobrix::point& q : p->corners) {
        const double v[3] = {q.x, q.y, q.z};
        float* out[3] = {&q.x, &q.y, &q.z};
        for (int i = 0; i < 3; ++i) {
            // Whole products and sums below 2^53: exact, whatever the
            // compiler fuses; one division, then one rounding to float.
            const double num = static_cast<double>(m[i][0]) * v[0] + static_cast<double>(m[i][1]) * v[1] +
                               static_cast<double>(m[i][2]) * v[2];
            *out[i] = static_cast<float>(num / static_cast<double>(n));
        }
    }
}

}  // namespace tricheck
