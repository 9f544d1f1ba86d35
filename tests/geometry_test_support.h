#pragma once

// Helpers shared by the geometry tests: a seeded generator whose stream is the
// same on every platform, generators of simple polygons in general position,
// their embedding in space, and area measures in double precision.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "geometry/vector.h"

namespace geomtest {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float from_bits(std::uint32_t u) { return std::bit_cast<float>(u); }

inline Vector vec(float x, float y, float z) { return Vector{x, y, z}; }

inline bool same_bits(const Vector& a, const Vector& b) {
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

// The seed of a property test: ZOBRIX_SEED from the environment when set (to
// replay a failure), else the given default.
inline std::uint64_t test_seed(std::uint64_t fallback) {
    const char* s = std::getenv("ZOBRIX_SEED");
    if (s && *s) return std::strtoull(s, nullptr, 0);
    return fallback;
}

// The rounds of a property test: n, or ZOBRIX_ROUNDS_PERCENT percent of it
// (at least one) where the suite runs slowly, as under an emulator. The
// seeds stay the same, so the fewer rounds are the first ones of the full run.
inline long test_rounds(long n) {
    const char* s = std::getenv("ZOBRIX_ROUNDS_PERCENT");
    const long percent = s && *s ? std::strtol(s, nullptr, 10) : 100;
    if (percent <= 0 || percent >= 100) return n;
    return std::max(1L, n * percent / 100);
}

// splitmix64: small, fast and the same stream everywhere.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int range(int lo, int hi) {  // [lo, hi]
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool coin() { return (next() & 1) != 0; }
};

struct P2 {
    double x, y;
};

inline double cross2(const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Proper or touching intersection of segments ab and cd.
inline bool segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) {
    const double d1 = cross2(a, b, c), d2 = cross2(a, b, d);
    const double d3 = cross2(c, d, a), d4 = cross2(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0;  // treat touching as meeting
}

inline bool is_simple(const std::vector<P2>& p) {
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // adjacent edges
            if (segments_meet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    }
    return true;
}

// No three corners nearly on a line: for every triple the distance of each
// corner from the line through the other two is at least eps times the
// triple's longest side, and at least 64 units in the last place of the
// largest coordinate (the rounding of the coordinates moves a corner out of
// the plane by up to one unit: far from the origin that warps the polygon, and
// a corner must stay well clear of the lines it could be tilted across).
// Works on the float corners in space.
inline bool general_position(const std::vector<Vector>& p, double eps) {
    const int n = static_cast<int>(p.size());
    double big = 0;
    for (const Vector& v : p) big = std::max({big, std::fabs((double)v.x), std::fabs((double)v.y), std::fabs((double)v.z)});
    const double floor = 64.0 * big * 0x1p-23;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++) {
                const double ax = p[j].x - (double)p[i].x, ay = p[j].y - (double)p[i].y,
                             az = p[j].z - (double)p[i].z;
                const double bx = p[k].x - (double)p[i].x, by = p[k].y - (double)p[i].y,
                             bz = p[k].z - (double)p[i].z;
                const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
                const double area2 = std::sqrt(cx * cx + cy * cy + cz * cz);
                const double l1 = ax * ax + ay * ay + az * az, l2 = bx * bx + by * by + bz * bz;
                const double ex = p[k].x - (double)p[j].x, ey = p[k].y - (double)p[j].y,
                             ez = p[k].z - (double)p[j].z;
                const double l3 = ex * ex + ey * ey + ez * ez;
                const double lmax2 = std::max({l1, l2, l3});
                // height over the longest side = area2 / lmax; relative to lmax.
                if (!(area2 > eps * lmax2)) return false;
                if (!(area2 > floor * std::sqrt(lmax2))) return false;
            }
    return true;
}

enum class Shape { convex, star, random_simple };

inline const char* shape_name(Shape s) {
    switch (s) {
        case Shape::convex: return "convex";
        case Shape::star: return "star";
        case Shape::random_simple: return "random-simple";
    }
    return "?";
}

// A simple polygon in the plane with corners in the unit disc, counter-clockwise
// or clockwise at random, not yet checked for general position.
inline std::vector<P2> make_polygon2(Rng& rng, Shape shape, int n) {
    const double two_pi = 6.283185307179586;
    std::vector<P2> p(n);
    for (;;) {
        if (shape == Shape::convex || shape == Shape::star) {
            std::vector<double> ang(n);
            for (double& a : ang) a = rng.uniform(0, two_pi);
            std::sort(ang.begin(), ang.end());
            double gap = ang[0] + two_pi - ang[n - 1];
            for (int i = 1; i < n; i++) gap = std::max(gap, ang[i] - ang[i - 1]);
            if (gap >= 0.9 * 3.141592653589793) continue;  // keep the centre in the kernel
            const double ea = rng.uniform(0.3, 1.0), eb = rng.uniform(0.3, 1.0);
            for (int i = 0; i < n; i++) {
                const double r = shape == Shape::convex ? 1.0 : rng.uniform(0.15, 1.0);
                p[i] = P2{r * ea * std::cos(ang[i]), r * eb * std::sin(ang[i])};
            }
        } else {
            // Random points, untangled by 2-opt moves until no edges cross:
            // simple polygons of any shape, most of them not star-shaped.
            for (P2& q : p) q = P2{rng.uniform(-1, 1), rng.uniform(-1, 1)};
            bool changed = true;
            int guard = 0;
            while (changed && guard++ < 10000) {
                changed = false;
                for (int i = 0; i < n && !changed; i++)
                    for (int j = i + 2; j < n && !changed; j++) {
                        if (i == 0 && j == n - 1) continue;
                        if (segments_meet(p[i], p[i + 1], p[j], p[(j + 1) % n])) {
                            std::reverse(p.begin() + i + 1, p.begin() + j + 1);
                            changed = true;
                        }
                    }
            }
            if (changed) continue;
        }
        if (!is_simple(p)) continue;
        if (rng.coin()) std::reverse(p.begin(), p.end());
        // Start anywhere round the outline.
        std::rotate(p.begin(), p.begin() + rng.range(0, n - 1), p.end());
        return p;
    }
}

// A rotation in space from a random unit quaternion.
struct Frame {
    double m[3][3];
    double o[3];
    double s;
};

inline Frame random_frame(Rng& rng, double offset_scale, double size) {
    double q[4], len;
    do {
        for (double& c : q) c = rng.uniform(-1, 1);
        len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    } while (len < 0.1 || len > 1);
    for (double& c : q) c /= len;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    Frame f{};
    f.m[0][0] = 1 - 2 * (y * y + z * z);
    f.m[0][1] = 2 * (x * y - z * w);
    f.m[0][2] = 2 * (x * z + y * w);
    f.m[1][0] = 2 * (x * y + z * w);
    f.m[1][1] = 1 - 2 * (x * x + z * z);
    f.m[1][2] = 2 * (y * z - x * w);
    f.m[2][0] = 2 * (x * z - y * w);
    f.m[2][1] = 2 * (y * z + x * w);
    f.m[2][2] = 1 - 2 * (x * x + y * y);
    for (double& c : f.o) c = rng.uniform(-offset_scale, offset_scale);
    f.s = size;
    return f;
}

inline Vector apply(const Frame& f, double x, double y, double z) {
    const double px = f.s * x, py = f.s * y, pz = f.s * z;
    return Vector{static_cast<float>(f.o[0] + f.m[0][0] * px + f.m[0][1] * py + f.m[0][2] * pz),
                  static_cast<float>(f.o[1] + f.m[1][0] * px + f.m[1][1] * py + f.m[1][2] * pz),
                  static_cast<float>(f.o[2] + f.m[2][0] * px + f.m[2][1] * py + f.m[2][2] * pz)};
}

inline std::vector<Vector> embed(const std::vector<P2>& p, const Frame& f) {
    std::vector<Vector> out;
    for (const P2& q : p) out.push_back(apply(f, q.x, q.y, 0.0));
    return out;
}

// Rigid motion of corners already in space (rotation about the origin, then
// the frame's offset), rounded to float again.
inline std::vector<Vector> transform(const std::vector<Vector>& p, const Frame& f) {
    std::vector<Vector> out;
    for (const Vector& v : p) out.push_back(apply(f, v.x, v.y, v.z));
    return out;
}

struct D3 {
    double x, y, z;
};

inline D3 tri_vector_area(const Vector& a, const Vector& b, const Vector& c) {
    const double ux = b.x - (double)a.x, uy = b.y - (double)a.y, uz = b.z - (double)a.z;
    const double vx = c.x - (double)a.x, vy = c.y - (double)a.y, vz = c.z - (double)a.z;
    return D3{0.5 * (uy * vz - uz * vy), 0.5 * (uz * vx - ux * vz), 0.5 * (ux * vy - uy * vx)};
}

inline double norm(const D3& d) { return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z); }

// The vector area of a closed outline (half the sum of the cross products
// about its first corner): its length is the area of a flat polygon and its
// direction the polygon's normal, by the right-hand rule.
inline D3 poly_vector_area(const std::vector<Vector>& p) {
    D3 s{0, 0, 0};
    for (std::size_t i = 1; i + 1 < p.size(); i++) {
        const D3 t = tri_vector_area(p[0], p[i], p[i + 1]);
        s.x += t.x;
        s.y += t.y;
        s.z += t.z;
    }
    return s;
}

}  // namespace geomtest
