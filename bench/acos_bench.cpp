// The angle's arc cosine: acos_float against the C library's double acos
// rounded to float, which it replaces, and against its own double-double path.
//
//   acos_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//
// Inputs: 4096 seeded cosines, either of angles uniform in (0, pi) (what ear
// clipping meets: many near -1 and 1, where the square root path runs) or
// uniform in (-1, 1). Times are per call. side_by_side runs both functions
// over the same inputs in turn within each iteration, so that a shared
// machine's load falls on both alike, and reports the ratio
// acos_float / libm as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/acos_float.h"

namespace {

constexpr int kInputs = 4096;

std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 0: cosines of angles uniform in (0, pi); 1: cosines uniform in (-1, 1).
std::vector<float> make_inputs(int kind) {
    std::uint64_t state = 20261216;
    std::vector<float> out;
    while (static_cast<int>(out.size()) < kInputs) {
        const double u = static_cast<double>(next_random(state) >> 11) * 0x1.0p-53;
        const float c = static_cast<float>(kind == 0 ? std::cos(u * 3.141592653589793) : 2 * u - 1);
        if (c > -1.0f && c < 1.0f) out.push_back(c);
    }
    return out;
}

float libm_acos(float c) {
    return static_cast<float>(std::acos(static_cast<double>(c)));
}

template <float (*F)(float)>
void run(benchmark::State& state) {
    const std::vector<float> in = make_inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0;
        for (float c : in) sum += F(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

template <float (*F)(float)>
double seconds_over(const std::vector<float>& in) {
    const auto start = std::chrono::steady_clock::now();
    float sum = 0;
    for (float c : in) sum += F(c);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void side_by_side(benchmark::State& state) {
    const std::vector<float> in = make_inputs(static_cast<int>(state.range(0)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += seconds_over<acos_float>(in);
        theirs += seconds_over<libm_acos>(in);
    }
    const double calls = static_cast<double>(state.iterations()) * kInputs;
    state.counters["acos_float_ns"] = ours / calls * 1e9;
    state.counters["libm_ns"] = theirs / calls * 1e9;
    state.counters["ratio"] = ours / theirs;
}

}  // namespace

BENCHMARK(run<acos_float>)->Name("acos_float")->Arg(0)->Arg(1);
BENCHMARK(run<libm_acos>)->Name("libm_double_acos")->Arg(0)->Arg(1);
BENCHMARK(run<acos_float_careful>)->Name("acos_float_careful")->Arg(0)->Arg(1);
BENCHMARK(side_by_side)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
