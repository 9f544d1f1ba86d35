// Cutting a million polygons into triangles: the exact inclusion test against
// the filtered one (poly_inside), side by side.
//
//   geometry_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//
// Each benchmark cuts the same million random polygons (seeded, so every run
// sees the same ones) completely, calling remove_triangle until it returns 0;
// one iteration is the whole million. Shapes: convex and star-shaped polygons
// in planes of random orientation and position, and, to show what the filter
// costs where it cannot decide, "grid" polygons whose corners lie on a small
// integer grid (collinear and repeated corners, centroids on edges).
// Counters: polygons and triangles per second, triangles per polygon.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/triangulate.h"
#include "geometry/inside_filter.h"
#include "geometry/vector_inline.h"

namespace {

// A million by default; ZOBRIX_BENCH_POLYGONS sets another count for quick runs.
const int kPolygons = [] {
    const char* s = std::getenv("ZOBRIX_BENCH_POLYGONS");
    const long n = s ? std::strtol(s, nullptr, 10) : 0;
    return n > 0 ? static_cast<int>(n) : 1000000;
}();
constexpr int kMaxCorners = 17;

enum Shape { kConvex = 0, kStar = 1, kGrid = 2 };
const char* const kShapeNames[] = {"convex", "star", "grid"};

struct Rng {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};

// A million polygons of n corners, stored back to back.
struct PolygonSet {
    int corners;
    std::vector<Vector> data;
};

void make_polygon(Rng& rng, Shape shape, int n, Vector* out) {
    const double two_pi = 6.283185307179586;
    if (shape == kGrid) {
        for (int i = 0; i < n; i++) {
            out[i] = Vector{static_cast<float>(std::floor(rng.uniform(0, 5))),
                            static_cast<float>(std::floor(rng.uniform(0, 5))), 0.0f};
        }
        return;
    }
    // Sorted angles round the centre, gaps below pi so the centre stays inside.
    double ang[kMaxCorners];
    for (;;) {
        for (int i = 0; i < n; i++) ang[i] = rng.uniform(0, two_pi);
        std::sort(ang, ang + n);
        double gap = ang[0] + two_pi - ang[n - 1];
        for (int i = 1; i < n; i++) gap = std::max(gap, ang[i] - ang[i - 1]);
        if (gap < 0.9 * 3.141592653589793) break;
    }
    // A random plane: orthonormal axes from a random unit quaternion.
    double q[4], len;
    do {
        for (double& c : q) c = rng.uniform(-1, 1);
        len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    } while (len < 0.1 || len > 1);
    const double w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
    const double ux = 1 - 2 * (y * y + z * z), uy = 2 * (x * y + z * w), uz = 2 * (x * z - y * w);
    const double vx = 2 * (x * y - z * w), vy = 1 - 2 * (x * x + z * z), vz = 2 * (y * z + x * w);
    const double size = rng.uniform(0.5, 50);
    const double ox = rng.uniform(-500, 500), oy = rng.uniform(-500, 500), oz = rng.uniform(-500, 500);
    const double ea = rng.uniform(0.3, 1.0), eb = rng.uniform(0.3, 1.0);
    const bool reverse = rng.next() & 1;
    for (int i = 0; i < n; i++) {
        const double r = size * (shape == kConvex ? 1.0 : rng.uniform(0.15, 1.0));
        const double a = r * ea * std::cos(ang[i]), b = r * eb * std::sin(ang[i]);
        out[reverse ? n - 1 - i : i] = Vector{static_cast<float>(ox + a * ux + b * vx),
                                              static_cast<float>(oy + a * uy + b * vy),
                                              static_cast<float>(oz + a * uz + b * vz)};
    }
}

const PolygonSet& polygons(Shape shape, int n) {
    static std::map<std::pair<int, int>, std::unique_ptr<PolygonSet>> cache;
    auto& slot = cache[{shape, n}];
    if (!slot) {
        slot = std::make_unique<PolygonSet>();
        slot->corners = n;
        slot->data.resize(static_cast<std::size_t>(kPolygons) * n);
        Rng rng{0x6E0B0000u + static_cast<std::uint64_t>(shape) * 100 + n};
        for (int p = 0; p < kPolygons; p++) make_polygon(rng, shape, n, &slot->data[static_cast<std::size_t>(p) * n]);
    }
    return *slot;
}

using RemoveFn = int (*)(Vector*, int*, int*, int*);

// One iteration: every polygon of the set cut completely.
void cut_million(benchmark::State& state, RemoveFn remove) {
    const Shape shape = static_cast<Shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const PolygonSet& set = polygons(shape, n);
    std::int64_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        Vector poly[kMaxCorners];
        for (int p = 0; p < kPolygons; p++) {
            std::copy_n(&set.data[static_cast<std::size_t>(p) * n], n, poly);
            int size = n;
            int corner[kMaxCorners];
            for (int i = 0; i < n; i++) corner[i] = i;
            int tri[3];
            while (remove(poly, corner, &size, tri)) {
                benchmark::DoNotOptimize(tri);
                triangles++;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(kShapeNames[shape]) + " " + std::to_string(n) + " corners");
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(kPolygons) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["tri/poly"] = static_cast<double>(triangles) / kPolygons;
}

void BM_CutMillion_Exact(benchmark::State& state) { cut_million(state, remove_triangle_exact); }
void BM_CutMillion_Filtered(benchmark::State& state) { cut_million(state, remove_triangle); }

// The filtered cut on each kind of lanes in turn (remove_triangle takes the
// widest); a kind this processor lacks is skipped.
template <cut_lanes kind>
int remove_on(Vector* poly, int* corner, int* polysize, int* tri) {
    return remove_triangle_on(kind, poly, corner, polysize, tri);
}
template <cut_lanes kind>
void BM_CutMillion_Lanes(benchmark::State& state) {
    if (!cut_lanes_available(kind)) {
        state.SkipWithError("these lanes are not available here");
        return;
    }
    cut_million(state, remove_on<kind>);
}

// The share of inclusion tests the filter answers alone, over the questions a
// complete cut asks (measured, not timed).
void BM_FilterShare(benchmark::State& state) {
    const Shape shape = static_cast<Shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const PolygonSet& set = polygons(shape, n);
    const int sample = std::min(kPolygons, 20000);
    double decided = 0, asked = 0;
    for (auto _ : state) {
        decided = asked = 0;
        Vector poly[kMaxCorners];
        for (int p = 0; p < sample; p++) {
            std::copy_n(&set.data[static_cast<std::size_t>(p) * n], n, poly);
            int size = n;
            int corner[kMaxCorners];
            for (int i = 0; i < n; i++) corner[i] = i;
            for (;;) {
                // The questions remove_triangle will ask on this call.
                if (size > 3) {
                    for (int i = 0; i < size; i++) {
                        Vector tri[3] = {poly[i], poly[(i + 1) % size], poly[(i + 2) % size]};
                        Vector center;
                        geom::init(&center, 0, 0, 0);
                        for (const Vector& t : tri) geom::add(&center, &center, &t);
                        geom::scale(&center, 0.33333334f);
                        asked++;
                        decided += poly_inside_filter(poly, size, &center) >= 0;
                        for (int j = 0; j < size; j++) {
                            asked++;
                            decided += poly_inside_filter(tri, 3, &poly[j]) >= 0;
                        }
                    }
                }
                int tri[3];
                if (!remove_triangle(poly, corner, &size, tri)) break;
            }
        }
    }
    state.SetLabel(std::string(kShapeNames[shape]) + " " + std::to_string(n) + " corners");
    state.counters["decided%"] = 100.0 * decided / asked;
}

void shapes(benchmark::internal::Benchmark* b) {
    for (int shape : {kConvex, kStar, kGrid})
        for (int n : {8, 17}) b->Args({shape, n});
}

}  // namespace

BENCHMARK(BM_CutMillion_Exact)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CutMillion_Filtered)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CutMillion_Lanes<cut_lanes::portable>)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CutMillion_Lanes<cut_lanes::sse2>)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CutMillion_Lanes<cut_lanes::avx2>)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterShare)->Apply(shapes)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
