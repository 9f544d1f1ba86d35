// Polygons with holes, from arbitrary bytes, through the library's
// zobrix::cut_polygon by the robust, delaunay and valid rules.
//
// The first byte says how the rest reads:
//   bit 0       the coding: 0, small whole numbers, one byte a coordinate, on
//               a grid of 5, 17, 65 or 241 values a side (bits 6 and 7), so
//               that corners on a line, repeated and crossing come at every
//               turn; 1, the bit patterns of floats, four bytes a coordinate
//               (NaN, infinities, subnormals and huge values come this way);
//   bits 1, 2   the plane: z = 0, x = 0, y = 0, or z = x + y for the grid
//               (raw floats keep z = 0 there: a sum would round);
//   bits 3 to 5 the number of holes, 0 to 7.
// Then a byte for each hole, its corner count (byte % 32; 0 leaves it out),
// then the corners, two coordinates each: the outline's, then each hole's.
// The outline takes every corner the bytes hold beyond the holes'; where
// they hold too few, the last holes are cut short, the outline keeping one.
//
// Every rule must give at most n + 2h - 2 triangles (n corners, h holes),
// each of three distinct corners in range and none from a ring of fewer
// than three corners, which is left out; nothing from an outline of fewer
// than three. A corner that is not finite makes every rule cut the outline
// alone, as the exact rule does; with holes, valid cuts as robust does.
// Where the polygon, short rings left out, is simple in its plane and small
// enough to judge by brute force, every rule's triangles must be a valid
// triangulation of it (tests/triangulation_check.h, exactly), and the
// delaunay rule's locally Delaunay too.
//
// Each polygon lies in a plane of the axes, or in z = x + y on whole
// numbers, where its best plane is plain: the judge finds it exactly, and
// of the cutter's rounded sums two are exactly zero (all three exact on
// the tilted plane), so the cutter sees the same plane unless its sum
// rounds the polygon's whole area away.

#include "fuzz_check.h"
#include "../tests/triangulation_check.h"

#include <zobrix/zobrix.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

// Enough for polygons far larger than the judge takes, so that the index and
// the bridges meet many corners; the judge's pairs of edges grow as the
// square of the corners, so it takes only the small ones.
constexpr int most_corners = 2000;
constexpr int most_judged_corners = 64;

struct coding {
    bool raw;
    int plane;  // 0 z = 0, 1 x = 0, 2 y = 0, 3 z = x + y
    int half;   // the grid runs from -half to half
};

float next_coordinate(byte_source* s, const coding& c)
{
    if (c.raw) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(next_byte(s)) << (8 * i);
        return std::bit_cast<float>(u);
    }
    return static_cast<float>(next_byte(s) % (2 * c.half + 1) - c.half);
}

// (u, v) in the coding's plane, seen there as (u, v) by the judge and the
// cutter alike: x = 0 keeps (y, z), y = 0 keeps (z, x).
zobrix::point in_plane(float u, float v, const coding& c)
{
    switch (c.plane) {
    case 1: return zobrix::point{0.0f, u, v};
    case 2: return zobrix::point{v, 0.0f, u};
    case 3: return zobrix::point{u, v, c.raw ? 0.0f : u + v};  // whole numbers below 2^8: exact
    default: return zobrix::point{u, v, 0.0f};
    }
}

bool finite(const zobrix::point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void check(bool ok, const char* rule, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "rule %s: ", rule);
        fuzz_check(false, what);
    }
}

// The polygon as the cutter is told to see it, in the form the judge takes:
// rings of fewer than three corners left out, the others renumbered in
// order, and a hole that turns as the outline does (which the cutter takes
// as well) given the other way round, a plain renaming of the same ring.
struct kept_polygon {
    std::vector<zobrix::point> corners;
    std::vector<int> hole_starts;
    std::vector<int> number;  // each given corner's number here, -1 if left out
};

kept_polygon without_short_rings(const std::vector<zobrix::point>& corners, const std::vector<int>& starts,
                                 bool all_finite)
{
    kept_polygon k;
    k.number.assign(corners.size(), -1);
    const int n = static_cast<int>(corners.size());
    const std::span<const zobrix::point> all(corners);
    const int outline = starts.empty() ? n : starts[0];
    // (The exact sums take finite numbers only.)
    const tricheck::plane_view view = all_finite ? tricheck::view_of(all.subspan(0, static_cast<std::size_t>(outline)))
                                                 : tricheck::plane_view{2, 0};
    for (std::size_t r = 0; r <= starts.size(); ++r) {
        const int first = r == 0 ? 0 : starts[r - 1];
        const int end = r < starts.size() ? starts[r] : n;
        if (end - first < 3 && r > 0)
            continue;
        const bool reverse = r > 0 && view.orientation != 0 &&
                             tricheck::orientation_in(all.subspan(static_cast<std::size_t>(first),
                                                                  static_cast<std::size_t>(end - first)),
                                                      view.dropped) == view.orientation;
        if (r > 0)
            k.hole_starts.push_back(static_cast<int>(k.corners.size()));
        for (int j = 0; j < end - first; ++j) {
            const int i = reverse ? end - 1 - j : first + j;
            k.number[static_cast<std::size_t>(i)] = static_cast<int>(k.corners.size());
            k.corners.push_back(corners[static_cast<std::size_t>(i)]);
        }
    }
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_source src{data, size};
    const std::uint8_t head = next_byte(&src);
    const int halves[4] = {2, 8, 32, 120};
    const coding c{(head & 1) != 0, (head >> 1) & 3, halves[head >> 6]};
    const int hole_count = (head >> 3) & 7;
    std::vector<int> asked;
    for (int k = 0; k < hole_count; ++k)
        asked.push_back(next_byte(&src) % 32);
    const std::size_t corner_bytes = c.raw ? 8 : 2;
    const int total = static_cast<int>(std::min<std::size_t>(src.left / corner_bytes, most_corners));
    std::vector<zobrix::point> corners;
    for (int i = 0; i < total; ++i) {
        const float u = next_coordinate(&src, c);
        const float v = next_coordinate(&src, c);
        corners.push_back(in_plane(u, v, c));
    }
    // The outline keeps a corner at least: a hole's first corner is never
    // the list's first.
    int holes_total = 0;
    for (int& a : asked) {
        a = std::max(0, std::min(a, total - 1 - holes_total));
        holes_total += a;
    }
    const int outline = total - holes_total;
    std::vector<int> starts;
    for (int at = outline; int a : asked) {
        if (a > 0)
            starts.push_back(at);  // an empty hole has no first corner to name
        at += a;
    }
    const int n = total;
    const int h = static_cast<int>(starts.size());
    bool all_finite = true;
    for (const zobrix::point& p : corners)
        all_finite = all_finite && finite(p);

    const kept_polygon kept = without_short_rings(corners, starts, all_finite);
    const bool judged = all_finite && outline >= 3 && static_cast<int>(kept.corners.size()) <= most_judged_corners &&
                        tricheck::simple_polygon_fault(kept.corners, kept.hole_starts).empty();
    const std::vector<zobrix::triangle> outline_alone =
        all_finite ? std::vector<zobrix::triangle>{}
                   : zobrix::cut_polygon(std::span<const zobrix::point>(corners.data(), static_cast<std::size_t>(outline)));

    const struct {
        zobrix::cut_rule rule;
        const char* name;
    } rules[] = {{zobrix::cut_rule::robust, "robust"}, {zobrix::cut_rule::delaunay, "delaunay"},
                 {zobrix::cut_rule::valid, "valid"}};
    std::vector<zobrix::triangle> robust;
    for (const auto& r : rules) {
        const std::vector<zobrix::triangle> cut = zobrix::cut_polygon(corners, starts, r.rule);
        check(static_cast<long>(cut.size()) <= std::max(0L, static_cast<long>(n) + 2L * h - 2), r.name,
              "more than n + 2h - 2 triangles");
        check(outline >= 3 || cut.empty(), r.name, "triangles from an outline of fewer than three corners");
        for (const zobrix::triangle& t : cut) {
            check(t.a >= 0 && t.a < n && t.b >= 0 && t.b < n && t.c >= 0 && t.c < n, r.name, "a corner out of range");
            check(t.a != t.b && t.b != t.c && t.c != t.a, r.name, "a triangle using a corner twice");
            check(kept.number[static_cast<std::size_t>(t.a)] >= 0 && kept.number[static_cast<std::size_t>(t.b)] >= 0 &&
                      kept.number[static_cast<std::size_t>(t.c)] >= 0,
                  r.name, "a corner of a ring of fewer than three corners");
        }
        if (!all_finite)
            check(tricheck::same_triangles(cut, outline_alone), r.name, "a corner not finite, yet not the outline's exact cut");
        if (r.rule == zobrix::cut_rule::robust)
            robust = cut;
        if (r.rule == zobrix::cut_rule::valid && h > 0 && all_finite)
            check(tricheck::same_triangles(cut, robust), r.name, "a polygon with holes cut otherwise than by the robust rule");
        if (judged) {
            std::vector<zobrix::triangle> renumbered;
            for (const zobrix::triangle& t : cut)
                renumbered.push_back(zobrix::triangle{kept.number[static_cast<std::size_t>(t.a)],
                                                      kept.number[static_cast<std::size_t>(t.b)],
                                                      kept.number[static_cast<std::size_t>(t.c)]});
            const std::string fault = tricheck::triangulation_fault(kept.corners, kept.hole_starts, renumbered,
                                                                    r.rule == zobrix::cut_rule::delaunay);
            if (!fault.empty()) {
                std::fprintf(stderr, "simple polygon of %d corners and %d holes: %s\n",
                             static_cast<int>(kept.corners.size()), static_cast<int>(kept.hole_starts.size()),
                             fault.c_str());
                check(false, r.name, "a simple polygon's triangles are not a valid triangulation of it");
            }
        }
    }
    return 0;
}
