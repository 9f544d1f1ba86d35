// The robust cutter's index of bending corners: what a query reads must be
// every corner that still bends, and the cut must find the one corner in
// the way wherever it stands in the index.

#include "geometry/ear_ring.h"
#include "geometry/robust_cut.h"
#include "triangulation_check.h"

#include <zobrix/zobrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(EarRing, TheIndexSkipsExactlyTheCornersThatNoLongerBend)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        geom::ear_ring r;
        r.indexed = false;
        const int n = 200 + round;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            // Every third corner pulled in: those bend.
            const double a = 6.283185307179586 * i / n, radius = i % 3 == 0 ? 60.0 : 100.0;
            last = geom::ring_insert(&r, static_cast<float>(std::round(radius * std::cos(a))),
                                     static_cast<float>(std::round(radius * std::sin(a))), i, last);
        }
        geom::ring_index(&r, 0, true);
        ASSERT_FALSE(r.bending.empty());
        // Take corners away at random, in and out of the index, asking the
        // index as it goes.
        for (int k = 0; k < n / 2; ++k) {
            int p = static_cast<int>(rng() % static_cast<unsigned>(n));
            while (r.node[static_cast<std::size_t>(p)].gone)
                p = (p + 1) % n;
            geom::ring_unlink(&r, p);
            const int size = static_cast<int>(r.bending.size());
            for (int at = 0; at <= size; ++at) {
                int want = at;
                while (want < size) {
                    // Still in the index: not cut, and bending ever since it
                    // was indexed (a corner cut at random may bend again, but
                    // an ear's cut never makes one bend).
                    const geom::ring_node& m = r.node[static_cast<std::size_t>(r.bending[static_cast<std::size_t>(want)])];
                    if (m.place == want) {
                        EXPECT_TRUE(!m.gone && m.bends);
                        break;
                    }
                    ++want;
                }
                ASSERT_EQ(geom::still_bending(&r, at), want) << "round " << round << ", place " << at;
            }
        }
    }
}

// A polygon of 120 to 400 corners round a circle with one notch: the notch's
// corner is the only one in the way of the ears beside it, at whatever place
// the rotation gives it in the index, and a cut that missed it would fold.
TEST(EarRing, TheOneCornerInTheWayIsFoundWhereverItStands)
{
    for (int n = 120; n <= 400; n += 7)
        for (int notch = 0; notch < n; notch += n / 5) {
            std::vector<Vector> p;
            for (int i = 0; i < n; ++i) {
                const double a = 6.283185307179586 * i / n, radius = i == notch ? 700.0 : 1000.0;
                p.push_back(Vector{static_cast<float>(std::round(radius * std::cos(a))),
                                   static_cast<float>(std::round(radius * std::sin(a))), 0.0f});
            }
            std::vector<int> tri;
            const robust_outcome r = robust_cut(p.data(), n, nullptr, 0, false, false, &tri);
            ASSERT_TRUE(r.whole) << n << " " << notch;
            ASSERT_EQ(tri.size(), 3u * static_cast<std::size_t>(n - 2));
            // Every triangle counter-clockwise and none holding the notch's
            // corner strictly inside.
            const Vector& v = p[static_cast<std::size_t>(notch)];
            for (std::size_t t = 0; t < tri.size(); t += 3) {
                const Vector& a = p[static_cast<std::size_t>(tri[t])];
                const Vector& b = p[static_cast<std::size_t>(tri[t + 1])];
                const Vector& c = p[static_cast<std::size_t>(tri[t + 2])];
                ASSERT_GT(geom::orient2d(a.x, a.y, b.x, b.y, c.x, c.y), 0) << n << " " << notch;
                const bool inside = geom::orient2d(a.x, a.y, b.x, b.y, v.x, v.y) > 0 &&
                                    geom::orient2d(b.x, b.y, c.x, c.y, v.x, v.y) > 0 &&
                                    geom::orient2d(c.x, c.y, a.x, a.y, v.x, v.y) > 0;
                ASSERT_FALSE(inside) << n << " " << notch;
            }
        }
}

// Circles of 100 to 300 corners with a few pulled in at random: only those
// bend, so each is alone in the way of the ears near it, in whatever order
// the index holds it beside the ear's own key.
TEST(EarRing, FewCornersInTheWayAreEachFound)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        const int n = 100 + static_cast<int>(rng() % 200u);
        std::vector<zobrix::point> p;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            const double radius = rng() % 16u == 0 ? 400.0 + static_cast<double>(rng() % 590u) : 1000.0;
            p.push_back(zobrix::point{static_cast<float>(std::round(radius * std::cos(a))),
                                      static_cast<float>(std::round(radius * std::sin(a))), 0.0f});
        }
        if (!tricheck::simple_polygon_fault(p, {}).empty())
            continue;
        for (zobrix::cut_rule rule : {zobrix::cut_rule::robust, zobrix::cut_rule::delaunay}) {
            const std::vector<zobrix::triangle> t = zobrix::cut_polygon(p, {}, rule);
            ASSERT_EQ(tricheck::triangulation_fault(p, {}, t, rule == zobrix::cut_rule::delaunay), "")
                << "round " << round;
        }
    }
}

}  // namespace
