// Number text against the C library: write_float beside snprintf("%f"),
// read_float beside sscanf("%f"), on the kinds of numbers a model holds.
// After the usual table it prints each pair's time per call side by side with
// the ratio, and the C++ heap allocations per call of ours.

#include "text/float_text.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace {

std::uint64_t allocations = 0;

const int sample_count = 4096;

// Coordinates as models have them: both signs, up to a unit or up to a few
// thousand, the scale drawn at random so that no branch learns the lengths.
std::vector<float> model_values()
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float scales[] = {1.0f, 10.0f, 100.0f, 1000.0f, 5000.0f};
    std::vector<float> values;
    for (int i = 0; i < sample_count; ++i) values.push_back(unit(rng) * scales[rng() % 5]);
    return values;
}

// All the numbers as one text, separated by blanks, and where each starts.
struct Text {
    std::string chars;
    std::vector<std::size_t> starts;
};

void make_text(Text* text, const char* format)
{
    for (float v : model_values()) {
        char buf[128];
        std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
        text->starts.push_back(text->chars.size());
        text->chars += buf;
        text->chars += ' ';
    }
}

// Nanoseconds per call and allocations per call, by pair: the fastest run of
// at least 100000 calls, as the machine may be busy with other work (run
// with --benchmark_repetitions for more chances).
enum Slot { write_ours, write_libc, read_fixed_ours, read_fixed_libc,
            read_short_ours, read_short_libc, read_exponent_ours, read_exponent_libc,
            slot_count };
double ns_per_call[slot_count];
double allocs_per_call[slot_count];

// The thread's processor time: the machine is shared, and other work on it
// would otherwise count against whichever side ran at the time.
double cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void record(Slot slot, double t0, std::uint64_t a0, std::uint64_t calls)
{
    double ns = (cpu_ns() - t0) / static_cast<double>(calls);
    if (calls < 100000 || (ns_per_call[slot] != 0 && ns >= ns_per_call[slot])) return;
    ns_per_call[slot] = ns;
    allocs_per_call[slot] = static_cast<double>(allocations - a0) / static_cast<double>(calls);
}

void bm_write_float(benchmark::State& state)
{
    std::vector<float> values = model_values();
    char buf[float_text_max];
    std::uint64_t calls = 0;
    std::uint64_t a0 = allocations;
    double t0 = cpu_ns();
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(write_float(buf, v));
            benchmark::ClobberMemory();
        }
        calls += values.size();
    }
    record(write_ours, t0, a0, calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

void bm_snprintf(benchmark::State& state)
{
    std::vector<float> values = model_values();
    char buf[128];
    std::uint64_t calls = 0;
    std::uint64_t a0 = allocations;
    double t0 = cpu_ns();
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v)));
            benchmark::ClobberMemory();
        }
        calls += values.size();
    }
    record(write_libc, t0, a0, calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

void run_read_float(benchmark::State& state, const char* format, Slot slot)
{
    Text text;
    make_text(&text, format);
    const char* begin = text.chars.data();
    const char* end = begin + text.chars.size();
    std::uint64_t calls = 0;
    std::uint64_t a0 = allocations;
    double t0 = cpu_ns();
    for (auto _ : state) {
        for (std::size_t start : text.starts) {
            float v;
            benchmark::DoNotOptimize(read_float(begin + start, end, &v));
            benchmark::DoNotOptimize(v);
        }
        calls += text.starts.size();
    }
    record(slot, t0, a0, calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

// sscanf is given each number as its own C string: on one long text it would
// measure the whole text at every call.
void run_sscanf(benchmark::State& state, const char* format, Slot slot)
{
    Text text;
    make_text(&text, format);
    for (char& c : text.chars) {
        if (c == ' ') c = '\0';
    }
    const char* begin = text.chars.data();
    std::uint64_t calls = 0;
    std::uint64_t a0 = allocations;
    double t0 = cpu_ns();
    for (auto _ : state) {
        for (std::size_t start : text.starts) {
            float v;
            int n = 0;
            benchmark::DoNotOptimize(std::sscanf(begin + start, "%f%n", &v, &n));
            benchmark::DoNotOptimize(v);
        }
        calls += text.starts.size();
    }
    record(slot, t0, a0, calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

void bm_read_float_fixed(benchmark::State& state) { run_read_float(state, "%f", read_fixed_ours); }
void bm_sscanf_fixed(benchmark::State& state) { run_sscanf(state, "%f", read_fixed_libc); }
void bm_read_float_shortest(benchmark::State& state) { run_read_float(state, "%.9g", read_short_ours); }
void bm_sscanf_shortest(benchmark::State& state) { run_sscanf(state, "%.9g", read_short_libc); }
// Every number with an exponent: the text the fast path hands on to the full
// grammar.
void bm_read_float_exponent(benchmark::State& state) { run_read_float(state, "%.8e", read_exponent_ours); }
void bm_sscanf_exponent(benchmark::State& state) { run_sscanf(state, "%.8e", read_exponent_libc); }

BENCHMARK(bm_write_float);
BENCHMARK(bm_snprintf);
BENCHMARK(bm_read_float_fixed);
BENCHMARK(bm_sscanf_fixed);
BENCHMARK(bm_read_float_shortest);
BENCHMARK(bm_sscanf_shortest);
BENCHMARK(bm_read_float_exponent);
BENCHMARK(bm_sscanf_exponent);

void print_pair(const char* what, Slot ours, Slot libc)
{
    if (ns_per_call[ours] == 0 || ns_per_call[libc] == 0) return;
    std::printf("%-28s %9.2f ns %9.2f ns %8.1fx %12.3f\n", what, ns_per_call[ours],
                ns_per_call[libc], ns_per_call[libc] / ns_per_call[ours], allocs_per_call[ours]);
}

}  // namespace

// Counts the C++ heap allocations made inside the measured loops. Kept out
// of line so that the compiler does not pair the malloc and free across them.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-28s %12s %12s %9s %12s\n", "per call", "ours", "C library", "speed-up",
                "ours allocs");
    print_pair("write %f", write_ours, write_libc);
    print_pair("read %f text", read_fixed_ours, read_fixed_libc);
    print_pair("read %.9g text", read_short_ours, read_short_libc);
    print_pair("read %.8e text", read_exponent_ours, read_exponent_libc);
    return 0;
}
