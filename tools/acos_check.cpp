// Exhaustive check of acos_float: compares it with the rule RN24(RN53(acos(c)))
// for every float c in (-1, 1), or for the float bit patterns FIRST..LAST.
//
//   acos_check [--careful] [--all-mpfr] [--threads N] [FIRST LAST]
//
// FIRST and LAST are bit patterns (0x3f000000 style, inclusive, in unsigned
// order); patterns outside (-1, 1) in that span are skipped. --careful checks
// the double-double path alone (acos_float_careful) instead. --all-mpfr asks
// MPFR for every input and counts where a certain answer of the fast
// reference disagrees with it (never, if the bound below holds): slow, for
// slices, a test of the reference itself. Prints the
// number of inputs checked, how many went to MPFR, the time, and each
// mismatch as input, result and rule bit patterns; exits 1 on any mismatch,
// 2 on a usage error or a failed self-test.
//
// Why the reference is certain
// ----------------------------
// MPFR decides correctly rounded results (mpfr_acos to 53 bits to nearest,
// then mpfr_get_flt to nearest: exactly the rule's two roundings), but at
// 2 to 3 microseconds a call all 2^31 inputs would take about half an hour on
// two cores. So a fast reference comes first, and MPFR decides only where the
// fast one cannot.
//
// The fast reference is independent of acos_float: a plain Maclaurin series
// of asin in x87 long double (64-bit significand, unit roundoff u = 2^-64),
// with no table and no double-double. For a float c, with x = c exact:
//   |x| <= 1/2:  acos = pi/2 - asin(|x|)  or  pi/2 + asin(|x|)
//   |x| >  1/2:  acos = 2 asin(z)  or  pi - 2 asin(z),  z = sqrt((1 - |x|)/2)
// (1 - |x|)/2 is exact, sqrtl is correctly rounded, so z <= 1/2 carries a
// relative error of at most u. With w = z*z <= 1/4,
//   asin(z) = z * sum_{k>=0} a_k w^k,  a_k = binom(2k, k) / (4^k (2k + 1)),
// all terms positive, a_k <= 1. The sum stops at the first K with
// w^K <= 2^-66; the tail is at most a_K w^K / (1 - w) <= 2^-66 relative.
// a_k is binom(2k, k) (exact in 64 bits) divided once: error u. w carries
// at most 3u (z's error twice and its own rounding), so w^k at most 3ku.
// Horner on positive terms adds at most (2k + 1)u to the k-th term. With
// K <= 33, every term, hence the sum, is within (5K + 3)u <= 168u; the
// product by z adds 2u: asin(z) within 170u < 2^-56.5 relative. Then 2 asin(z)
// keeps that bound, and pi/2 -+ asin(|x|) (>= pi/3, asin <= pi/6) and
// pi - 2 asin(z) (>= 2 pi/3, 2 asin <= pi/3) halve it and add at most 2u
// for pi's rounding and the subtraction. So |Y - acos(c)| < 2^-56 acos(c).
//
// The check takes the bound as 2^-52 relative (16 times that), forms
// L = Y (1 - 2^-52) and H = Y (1 + 2^-52) (their own roundings are 2^-64, far
// inside the slack), and maps both through R(v) = float(double(v)): the
// conversions round to nearest, so R is RN24(RN53(v)) and it is monotone.
// If R(L) == R(H), every value in [L, H], acos(c) among them, has that same
// result, and it is the rule's. Otherwise MPFR decides. A self-test at the
// start makes sure the x87 unit really carries 64 bits and that the compiler
// keeps the two conversions (a single one would round once).
//
// MPFR is a dependency of this check only (Debian's libmpfr-dev); the command
// itself never uses it.

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geometry/acos_float.h"

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the fast reference's error bound needs a long double of at least 64 bits");

namespace {

constexpr int kMaxTerms = 33;  // w <= 1/4: 4^-33 < 2^-66
constexpr std::uint32_t kChunk = 1u << 16;
constexpr std::size_t kMaxListed = 1000;

long double g_coef[kMaxTerms];
long double g_pi;
long double g_half_pi;

float from_bits(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

std::uint32_t to_bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// RN24(RN53(v)): both conversions round to nearest, ties to even.
float round_twice(long double v) {
    const double d = static_cast<double>(v);
    return static_cast<float>(d);
}

void init_reference() {
    // binom(2k, k) from Pascal's triangle: exact, the largest (64 choose 32)
    // below 2^61.
    std::vector<std::uint64_t> row(2 * kMaxTerms + 1, 0);
    row[0] = 1;
    for (int n = 1; n <= 2 * (kMaxTerms - 1); n++) {
        for (int j = n; j >= 1; j--) row[j] += row[j - 1];
        if (n % 2 == 0) {
            const int k = n / 2;
            g_coef[k] = std::ldexp(static_cast<long double>(row[k]) / (2 * k + 1), -2 * k);
        }
    }
    g_coef[0] = 1.0L;
    mpfr_t pi;
    mpfr_init2(pi, 128);
    mpfr_const_pi(pi, MPFR_RNDN);
    g_pi = mpfr_get_ld(pi, MPFR_RNDN);
    mpfr_div_2ui(pi, pi, 1, MPFR_RNDN);
    g_half_pi = mpfr_get_ld(pi, MPFR_RNDN);
    mpfr_clear(pi);
}

bool self_test() {
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-63L;
    if (one + tiny == one) {
        std::fprintf(stderr, "acos_check: long double arithmetic does not carry 64 bits here\n");
        return false;
    }
    // 1 + 2^-24 + 2^-60 rounds to the double 1 + 2^-24, a float midpoint, which
    // goes to the even float 1; rounded once it would be 1 + 2^-23.
    volatile long double v = 1.0L + 0x1p-24L + 0x1p-60L;
    if (round_twice(v) != 1.0f) {
        std::fprintf(stderr, "acos_check: long double to double to float does not round twice\n");
        return false;
    }
    return true;
}

long double asin_series(long double z) {
    const long double w = z * z;
    int terms = 1;
    for (long double wk = w; wk > 0x1p-66L && terms < kMaxTerms; wk *= w) terms++;
    long double s = g_coef[terms - 1];
    for (int k = terms - 2; k >= 0; k--) s = s * w + g_coef[k];
    return z * s;
}

long double acos_reference(float c) {
    const long double x = c;
    const long double ax = std::fabs(x);
    if (ax <= 0.5L) {
        const long double s = asin_series(ax);
        return x < 0 ? g_half_pi + s : g_half_pi - s;
    }
    const long double z = std::sqrt((1.0L - ax) * 0.5L);
    const long double s = asin_series(z);
    return x > 0 ? 2.0L * s : g_pi - 2.0L * s;
}

struct Mismatch {
    std::uint32_t input, got, want;
};

struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t to_mpfr = 0;
    std::uint64_t reference_wrong = 0;
    std::uint64_t mismatches = 0;
    std::vector<Mismatch> listed;
};

struct Segment {
    std::uint32_t first, last;
};

std::vector<Segment> chunks_of(std::uint32_t first, std::uint32_t last) {
    // The floats in (-1, 1): +0 up to the largest below 1, -0 down to the
    // largest magnitude below 1.
    const Segment domain[] = {{0x00000000u, 0x3f7fffffu}, {0x80000000u, 0xbf7fffffu}};
    std::vector<Segment> out;
    for (const Segment& d : domain) {
        const std::uint64_t lo = std::max(first, d.first);
        const std::uint64_t hi = std::min(last, d.last);
        for (std::uint64_t s = lo; s <= hi; s += kChunk) {
            const std::uint64_t e = std::min<std::uint64_t>(hi, s + kChunk - 1);
            out.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e)});
        }
    }
    return out;
}

void run_worker(const std::vector<Segment>& chunks, std::atomic<std::size_t>& next, bool careful,
                bool all_mpfr, Tally& tally) {
    mpfr_t mx, my;
    mpfr_init2(mx, 53);
    mpfr_init2(my, 53);
    for (;;) {
        const std::size_t index = next.fetch_add(1);
        if (index >= chunks.size()) break;
        const Segment seg = chunks[index];
        for (std::uint64_t p = seg.first; p <= seg.last; p++) {
            const float c = from_bits(static_cast<std::uint32_t>(p));
            const float got = careful ? acos_float_careful(c) : acos_float(c);
            const long double y = acos_reference(c);
            const long double margin = y * 0x1p-52L;
            float want = round_twice(y - margin);
            const bool certain = want == round_twice(y + margin);
            if (!certain || all_mpfr) {
                mpfr_set_flt(mx, c, MPFR_RNDN);
                mpfr_acos(my, mx, MPFR_RNDN);
                const float exact = mpfr_get_flt(my, MPFR_RNDN);
                if (certain && to_bits(exact) != to_bits(want)) tally.reference_wrong++;
                want = exact;
                tally.to_mpfr++;
            }
            tally.checked++;
            if (to_bits(got) != to_bits(want)) {
                tally.mismatches++;
                if (tally.listed.size() < kMaxListed) {
                    tally.listed.push_back({static_cast<std::uint32_t>(p), to_bits(got), to_bits(want)});
                }
            }
        }
    }
    mpfr_clear(mx);
    mpfr_clear(my);
    mpfr_free_cache();
}

bool parse_bits(const char* s, std::uint32_t& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 0);
    if (errno != 0 || end == s || *end != '\0' || v > 0xffffffffull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: acos_check [--careful] [--all-mpfr] [--threads N] [FIRST LAST]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool careful = false;
    bool all_mpfr = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<const char*> bounds;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--careful") {
            careful = true;
        } else if (arg == "--all-mpfr") {
            all_mpfr = true;
        } else if (arg == "--threads" && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 1 || n > 256) return usage();
            threads = static_cast<unsigned>(n);
        } else {
            bounds.push_back(argv[i]);
        }
    }
    std::uint32_t first = 0, last = 0xffffffffu;
    if (bounds.size() == 2) {
        if (!parse_bits(bounds[0], first) || !parse_bits(bounds[1], last) || first > last) return usage();
    } else if (!bounds.empty()) {
        return usage();
    }

    init_reference();
    if (!self_test()) return 2;

    const std::vector<Segment> chunks = chunks_of(first, last);
    std::atomic<std::size_t> next{0};
    std::vector<Tally> tallies(threads);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; t++) {
        workers.emplace_back(run_worker, std::cref(chunks), std::ref(next), careful, all_mpfr,
                             std::ref(tallies[t]));
    }
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Tally total;
    for (const Tally& t : tallies) {
        total.checked += t.checked;
        total.to_mpfr += t.to_mpfr;
        total.reference_wrong += t.reference_wrong;
        total.mismatches += t.mismatches;
        total.listed.insert(total.listed.end(), t.listed.begin(), t.listed.end());
    }
    std::sort(total.listed.begin(), total.listed.end(),
              [](const Mismatch& a, const Mismatch& b) { return a.input < b.input; });

    std::printf("acos_check: %s over bit patterns 0x%08x..0x%08x\n",
                careful ? "acos_float_careful" : "acos_float", first, last);
    std::printf("inputs checked: %llu\n", static_cast<unsigned long long>(total.checked));
    std::printf("decided by MPFR: %llu\n", static_cast<unsigned long long>(total.to_mpfr));
    if (all_mpfr) {
        std::printf("fast reference certain but not MPFR's: %llu\n",
                    static_cast<unsigned long long>(total.reference_wrong));
    }
    std::printf("mismatches: %llu\n", static_cast<unsigned long long>(total.mismatches));
    for (std::size_t i = 0; i < total.listed.size() && i < kMaxListed; i++) {
        const Mismatch& m = total.listed[i];
        std::printf("  c 0x%08x: got 0x%08x, rule 0x%08x\n", m.input, m.got, m.want);
    }
    std::printf("time: %.1f s on %u threads\n", seconds, threads);
    return total.mismatches == 0 && total.reference_wrong == 0 ? 0 : 1;
}
