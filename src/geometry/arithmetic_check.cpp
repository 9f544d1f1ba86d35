/*
 * Recomputes fixed vector and polygon results at run time and compares their bits with stored
 * ones, so that a build whose arithmetic differs is noticed. Inputs are kept as bit patterns and
 * enter through opaque_float; float results leave through bits_of, which makes them comparable as
 * integers. arithmetic_wrong_answers compares the vector cases row by row and the polygon work as
 * a single hash, and run_check wraps it in the default floating-point environment. The first call
 * of arithmetic_check_failure stores the verdict, and later calls only read it. The inputs, the
 * order of the answer words and the order of the hashing belong together with the stored answers:
 * a change to one makes the others stale.
 */
#include "geometry/arithmetic_check.h"

#include <bit>
#include <cstring>

#include "geometry/acos_float.h"
#include "geometry/float_environment.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"

namespace {

// Every input passes through a volatile read, so that the compiler cannot
// work the answers out while it compiles: the check must run the code that
// runs for a caller.
float opaque_float(std::uint32_t bits)
{
    volatile std::uint32_t v = bits;
    return std::bit_cast<float>(static_cast<std::uint32_t>(v));
}

// Which NaN comes out is the processor's business: every NaN counts as one.
std::uint32_t bits_of(float f)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    // With the sign masked off, anything above the bits of infinity has a full exponent and a
    // nonzero fraction, which is a NaN. So 0xffc00001 becomes 0x7fc00000, while minus infinity,
    // 0xff800000, masks to exactly 0x7f800000 and is returned unchanged. The sign of a zero
    // survives too, so -0 and +0 count as different answers.
    return (bits & 0x7fffffffu) > 0x7f800000u ? 0x7fc00000u : bits;
}

// Folds x into the running hash h by FNV-1a: xor in a byte, then multiply modulo 2^64. The state
// carries over from call to call, so the order of the calls is part of the result.
void mix(std::uint64_t* h, std::uint64_t x)
{
    // The bytes are taken by shifting, lowest first, and not read from memory, so big-endian and
    // little-endian processors hash alike. All eight are used even for a small x: 1 gives the byte
    // 1 and then seven zeros.
    for (int i = 0; i < 8; ++i, x >>= 8) {
        *h ^= x & 0xff;
        *h *= 0x100000001b3ull;
    }
}

// The operator # does not expand its argument, so the second macro is needed to expand it first:
// ZOBRIX_TEXT(__clang_major__) gives the number in quotes, where ZOBRIX_TEXT_OF alone would give
// the text __clang_major__.
#define ZOBRIX_TEXT_OF(x) #x
#define ZOBRIX_TEXT(x) ZOBRIX_TEXT_OF(x)
#if defined(__clang__)
// Clang has to be asked for first, because it also defines __GNUC__ and would otherwise be
// reported as GCC.
#define ZOBRIX_COMPILER "clang " ZOBRIX_TEXT(__clang_major__) "." ZOBRIX_TEXT(__clang_minor__) "." ZOBRIX_TEXT(__clang_patchlevel__)
#elif defined(__GNUC__)
// __VERSION__ is already a string literal, so it joins its neighbour without ZOBRIX_TEXT.
#define ZOBRIX_COMPILER "GCC " __VERSION__
#elif defined(_MSC_VER)
#define ZOBRIX_COMPILER "MSVC " ZOBRIX_TEXT(_MSC_FULL_VER)
#else
#define ZOBRIX_COMPILER "an unnamed compiler"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define ZOBRIX_TARGET "x86-64"
#elif defined(__i386__) || defined(_M_IX86)
#define ZOBRIX_TARGET "32-bit x86"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define ZOBRIX_TARGET "aarch64"
#elif defined(__arm__)
#define ZOBRIX_TARGET "32-bit ARM"
#elif defined(__s390x__)
#define ZOBRIX_TARGET "s390x"
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
// Must come before the plain __powerpc__ branch, since 64-bit little-endian targets can define
// that macro as well.
#define ZOBRIX_TARGET "ppc64le"
#elif defined(__powerpc__)
#define ZOBRIX_TARGET "POWER"
#elif defined(__riscv)
#define ZOBRIX_TARGET "riscv"
#else
#define ZOBRIX_TARGET "this processor"
#endif

// The pieces are string literals joined at compile time, so the message needs no allocation and
// its pointer stays valid for the whole run.
const char* const check_failed =
    "ZOBRIX's arithmetic self-check failed: this build (" ZOBRIX_COMPILER " for " ZOBRIX_TARGET
    ") does not give the bits that every correct build gives, so it cuts nothing: build ZOBRIX with "
    "another compiler or version";

}  // namespace

// Pairs where the last bits are at stake: nearly parallel ones a few last
// places apart and general ones (among them, those that clang 14 for IBM Z
// gets wrong at -O1 and above), then an infinite component (whose cross
// product holds an infinity, not a NaN), a NaN, subnormals, a zero vector,
// parallel vectors and the largest floats. The answers are those of every
// correct build: GCC's at every flag and on every processor tried, clang's
// on x86-64 and aarch64.
const arithmetic_vectors arithmetic_known_cases[] = {
    {{0x42de4a00u, 0x41bc7800u, 0xbfa00000u}, {0x42de4a03u, 0x41bc7803u, 0xbfa00002u}},
    {{0xbeec0000u, 0x3c900000u, 0x3ff88000u}, {0x3ffc0000u, 0x428c9780u, 0xc160f300u}},
    {{0xbf480000u, 0x3f600000u, 0x40bc1c00u}, {0xbf480002u, 0x3f600001u, 0x40bc1c03u}},
    {{0xbd7c0698u, 0x40f5f740u, 0xc2280000u}, {0xbea60000u, 0x3f75a7eeu, 0xbcf4e834u}},
    {{0xc1de450au, 0x42200000u, 0xbd800000u}, {0xc1de450du, 0x42200002u, 0xbd800003u}},
    {{0xc1fdb75du, 0xbecf3a00u, 0x3e1f2cccu}, {0x3e900000u, 0x3d000000u, 0xc0ec0000u}},
    {{0xc2d98000u, 0xc0a5c000u, 0x3c9c9000u}, {0xc0de6d40u, 0x41ef7a54u, 0x3e4f5d00u}},
    {{0xc0848000u, 0x42de4a00u, 0x41bc7800u}, {0xc0848002u, 0x42de4a03u, 0x41bc7802u}},
    {{0x3cdc0000u, 0xbeec0000u, 0x3c900000u}, {0x3ff88000u, 0x3ffc0000u, 0x428c9780u}},
    {{0xc160f300u, 0xbf480000u, 0x3f600000u}, {0xc160f300u, 0xbf480002u, 0x3f600003u}},
    {{0x40be2b14u, 0xbd7c0698u, 0x40f5f740u}, {0xc2280000u, 0xbea60000u, 0x3f75a7eeu}},
    {{0xbcf4e834u, 0xc1de450au, 0x42200000u}, {0xbcf4e835u, 0xc1de450du, 0x42200001u}},
    {{0x3f800000u, 0x7f800000u, 0x3f800000u}, {0x3f800000u, 0x3f800000u, 0x40000000u}},
    {{0xff800000u, 0x3f800000u, 0x40400000u}, {0x3f800000u, 0x40000000u, 0x3f800000u}},
    {{0x7fc00000u, 0x3f800000u, 0x3f800000u}, {0x3f800000u, 0x3f800000u, 0x3f800000u}},
    {{0x00000001u, 0x80000001u, 0x3f800000u}, {0x3f800000u, 0x00000003u, 0x3f800000u}},
    {{0x00000000u, 0x00000000u, 0x00000000u}, {0x3f800000u, 0x3f800000u, 0x3f800000u}},
    {{0x40400000u, 0xc0000000u, 0x3f800000u}, {0x40c00000u, 0xc0800000u, 0x40000000u}},
    {{0x7f7fffffu, 0x3f800000u, 0xff7fffffu}, {0x7f7fffffu, 0x40000000u, 0x3f800000u}}
};
// Counted here because the header declares the array without a bound, so other sources cannot
// apply sizeof to it.
const int arithmetic_known_count = static_cast<int>(sizeof arithmetic_known_cases / sizeof arithmetic_known_cases[0]);

// Row i answers case i, in the word order of arithmetic_answer_of. These are the rounded results,
// not the mathematical ones. In the last row but one, (3, -2, 1) and (6, -4, 2) are parallel and
// their dot product is 28: significand 0xe000000000000000 is 1.75 and exponent 4 makes it 1.75 *
// 16. Yet the angle is 0x39b504f3, about 3.45e-4, and not zero.
const arithmetic_answer arithmetic_known_answers[] = {
    {{0x35ce2000u, 0xb60db000u, 0x38caec00u, 0x42e33dd4u, 0x42e33dd7u, 0xc9b6b7a6u, 0x48800000u, 0x0000000du, 0x00000000u, 0x00000000u, 0x00000000u, 0x80000000u, 0x00000000u}},
    {{0xc308b854u, 0xc02a2208u, 0xc201bf1au, 0x3fff6afdu, 0x428f6e20u, 0xd7bbba80u, 0x00000000u, 0x00000004u, 0x00000001u, 0x3fe153d4u, 0xbfdb33d7u, 0xbd0862f9u, 0xbed00598u}},
    {{0x3571f200u, 0x34dfc800u, 0x33780000u, 0x40bfd167u, 0x40bfd16au, 0x8fba254eu, 0x14000000u, 0x00000005u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {{0x42204ae5u, 0x4159d877u, 0x401bb6f5u, 0x422aca58u, 0x3f81b4b3u, 0x8a6c3f02u, 0x96c00000u, 0x00000003u, 0x00000000u, 0x3faf4b3au, 0x3fa5b3aeu, 0x3ee13275u, 0x3da0f832u}},
    {{0xb4e00000u, 0xb48d678fu, 0x378dd7b0u, 0x4242cf6au, 0x4242cf6cu, 0x943f05e4u, 0x4d408000u, 0x0000000bu, 0x00000000u, 0x39b504f3u, 0xb70edf9eu, 0xb6b46231u, 0x39b4f13cu}},
    {{0x403eb9e2u, 0xc369d9d9u, 0xbf609335u, 0x41fdbd6fu, 0x40ec2c75u, 0xa1429c52u, 0x00000000u, 0x00000003u, 0x00000001u, 0x3fce9321u, 0x3ca8770eu, 0xbfce8e77u, 0xbbc65cfcu}},
    {{0xbfcf7d17u, 0x41af1d74u, 0xc54db67bu, 0x42d9bf1fu, 0x41f5dab7u, 0x9636b44fu, 0xe8280000u, 0x00000009u, 0x00000000u, 0x3fb1f340u, 0xba337b7bu, 0x3c177a7eu, 0xbfb1f23du}},
    {{0xb8f1a800u, 0xb6dfe000u, 0x373c5000u, 0x42e360edu, 0x42e360f0u, 0xc9f50bdbu, 0x76000000u, 0x0000000du, 0x00000000u, 0x00000000u, 0x80000000u, 0x80000000u, 0x00000000u}},
    {{0xc201bf1au, 0xbfed4624u, 0x3f729f00u, 0x3eec924cu, 0x428cb355u, 0xc2bb8000u, 0x00000000u, 0xfffffffeu, 0x00000000u, 0x3fc79070u, 0xbfc72787u, 0xbdb61a15u, 0x3d3a34a6u}},
    {{0xb3180000u, 0x3628b640u, 0x35e0f300u, 0x4161bb17u, 0x4161bb17u, 0xc70a66adu, 0x30000000u, 0x00000007u, 0x00000000u, 0x39b504f3u, 0xb687b038u, 0x39969b5bu, 0x3948cf25u}},
    {{0x401bb6f5u, 0xc3a44432u, 0xc0905a21u, 0x411b74e5u, 0x42280c81u, 0xf2333714u, 0x16940000u, 0x00000007u, 0x00000001u, 0x400d2f3cu, 0x3c85d173u, 0xc00d2ad6u, 0xbcf81b51u}},
    {{0x3900dd7bu, 0x3329d068u, 0x34001ce4u, 0x4242cf61u, 0x4242cf63u, 0x943ef8edu, 0x7abb4ccbu, 0x0000000bu, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {{0x7f800000u, 0xbf800000u, 0xff800000u, 0x7f800000u, 0x401cc471u, 0x00000000u, 0x00000000u, 0x7fffffffu, 0x00000000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u}},
    {{0xc0a00000u, 0x7f800000u, 0xff800000u, 0x7f800000u, 0x401cc471u, 0x00000000u, 0x00000000u, 0x7fffffffu, 0x00000001u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u}},
    {{0x00000000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u, 0x3fddb3d7u, 0x00000000u, 0x00000001u, 0x7fffffffu, 0x00000000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u}},
    {{0x80000004u, 0x3f800000u, 0x00000001u, 0x3f800000u, 0x3fb504f3u, 0x80000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3f490fdbu, 0x80000003u, 0x3f490fdbu, 0x00000001u}},
    {{0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3fddb3d7u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {{0x00000000u, 0x00000000u, 0x00000000u, 0x406f7751u, 0x40ef7751u, 0xe0000000u, 0x00000000u, 0x00000004u, 0x00000000u, 0x39b504f3u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {{0x7f800000u, 0xff800000u, 0x7f7fffffu, 0x7f800000u, 0x7f7fffffu, 0xfffffe00u, 0x00010000u, 0x000000ffu, 0x00000000u, 0x3fc90fdbu, 0x7fc00000u, 0x7fc00000u, 0x00000000u}}
};
// The count comes from the cases alone and the loop reads an answer for each of them, so a shorter
// answer table would be read past its end. Only the lengths are compared here; a new answer still
// has to stand at the same place as its case.
static_assert(sizeof arithmetic_known_answers / sizeof arithmetic_known_answers[0] ==
              sizeof arithmetic_known_cases / sizeof arithmetic_known_cases[0]);

// Tied to the outline, the points, the cosines and the order of the mix calls in
// arithmetic_polygon_digest; changing any of them calls for a new value.
const std::uint64_t arithmetic_known_polygon_digest = 0xacf9004c01ded4dbull;

arithmetic_answer arithmetic_answer_of(const arithmetic_vectors& v)
{
    Vector a, b, c, t;
    geom::init(&a, opaque_float(v.a[0]), opaque_float(v.a[1]), opaque_float(v.a[2]));
    geom::init(&b, opaque_float(v.b[0]), opaque_float(v.b[1]), opaque_float(v.b[2]));
    // One body that inlines them all side by side, as the inclusion test
    // does: a miscompile can hang on what is inlined beside what.
    geom::cross(&c, &a, &b);
    // Computed once and used twice: as answers of their own and as inputs of angle_term, so a
    // wrong length can show in the last three words as well.
    const float mag_a = geom::mag(&a), mag_b = geom::mag(&b);
    const geom::extended d = geom::dot(&a, &b);
    const float angle = geom::angle(&a, &b);
    geom::angle_term(&t, &a, &b, mag_a, mag_b);
    arithmetic_answer r;
    r.word[0] = bits_of(c.x);
    r.word[1] = bits_of(c.y);
    r.word[2] = bits_of(c.z);
    r.word[3] = bits_of(mag_a);
    r.word[4] = bits_of(mag_b);
    // The 64-bit significand is split by value, high half first, so the words do not depend on
    // byte order.
    r.word[5] = static_cast<std::uint32_t>(d.significand >> 32);
    r.word[6] = static_cast<std::uint32_t>(d.significand);
    // A negative exponent wraps modulo 2^32: the ninth known answer holds 0xfffffffe for -2.
    r.word[7] = static_cast<std::uint32_t>(d.exponent);
    r.word[8] = d.negative ? 1u : 0u;
    r.word[9] = bits_of(angle);
    r.word[10] = bits_of(t.x);
    r.word[11] = bits_of(t.y);
    r.word[12] = bits_of(t.z);
    return r;
}

std::uint64_t arithmetic_polygon_digest()
{
    // A concave outline on a coarse grid, with a corner on an edge and two
    // corners in a line, nearly flat: where the inclusion test's last bits
    // decide which ears are cut.
    static const std::uint32_t outline[][3] = {
        {0x00000000u, 0x00000000u, 0x00000000u}, {0x40800000u, 0x00000000u, 0x3e000000u},
        {0x40800000u, 0x40400000u, 0x3e800000u}, {0x40000000u, 0x3f800000u, 0x3e000000u},
        {0x3f800000u, 0x40400000u, 0x00000000u}, {0x00000000u, 0x40400000u, 0xbe000000u},
        {0x00000000u, 0x40000000u, 0x00000000u}, {0x00000000u, 0x3f800000u, 0x00000000u},
        {0x3dcccccdu, 0x3f000000u, 0x3c23d70au}};
    constexpr int n = static_cast<int>(sizeof outline / sizeof outline[0]);
    Vector poly[n];
    int corner[n];
    for (int i = 0; i < n; ++i) {
        geom::init(&poly[i], opaque_float(outline[i][0]), opaque_float(outline[i][1]), opaque_float(outline[i][2]));
        // The corners start out numbered in outline order; this list and size are what
        // remove_triangle works on below.
        corner[i] = i;
    }
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The third point, (2, 1, 0.125), is the outline's own fourth corner, and the last, with x =
    // -1, lies beyond its least x of 0.
    static const std::uint32_t points[][3] = {{0x3f800000u, 0x3f800000u, 0x00000000u},
                                              {0x40400000u, 0x40000000u, 0x3e000000u},
                                              {0x40000000u, 0x3f800000u, 0x3e000000u},
                                              {0x3fc00000u, 0x40200000u, 0x00000000u},
                                              {0xbf800000u, 0x3f800000u, 0x00000000u}};
    for (const auto& p : points) {
        Vector v;
        geom::init(&v, opaque_float(p[0]), opaque_float(p[1]), opaque_float(p[2]));
        // The length goes in beside the yes or no, because a drift in its last bits need not
        // change the decision.
        mix(&h, bits_of(poly_inside_length(poly, n, &v)));
        mix(&h, static_cast<std::uint64_t>(poly_inside(poly, n, &v)));
    }
    // Five cosines just below 1, from 1 - 16 * 2^-24 down to about 0.9989 at k = 4.
    for (int k = 0; k < 5; ++k)
        mix(&h, bits_of(acos_float(opaque_float(0x3f7ffff0u - 0x1234u * static_cast<std::uint32_t>(k)))));
    int size = n, tri[3];
    // Each ear becomes one number, so both the choice of corners and the order of cutting count:
    // 3, 4, 5 packs to 0x030405. The loop ends when size reaches zero or remove_triangle reports
    // failure.
    while (size > 0 && remove_triangle(poly, corner, &size, tri))
        mix(&h, static_cast<std::uint64_t>(tri[0] << 16 | tri[1] << 8 | tri[2]));
    // Records how many corners were left when the loop ended.
    mix(&h, static_cast<std::uint64_t>(size));
    return h;
}

// The result runs from 0 to n + 1: a case counts once however many of its words differ, and the
// polygon part is run even if vector cases have already failed.
int arithmetic_wrong_answers(const arithmetic_vectors* cases, const arithmetic_answer* known, int n,
                             std::uint64_t polygon_digest)
{
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
        const arithmetic_answer got = arithmetic_answer_of(cases[i]);
        // The answers are arrays of 32-bit words without padding, so comparing bytes is comparing
        // bits. A float comparison would not do, as it takes -0 for +0 and no NaN for equal.
        if (std::memcmp(got.word, known[i].word, sizeof got.word) != 0)
            ++wrong;
    }
    if (arithmetic_polygon_digest() != polygon_digest)
        ++wrong;
    return wrong;
}

namespace {

// The check in the environment that every cut runs in: a program linked
// with -ffast-math or -funsafe-math-optimizations starts with subnormals
// flushed to zero, which is the caller's setting, not the build's fault.
const char* run_check()
{
    float_environment caller;
    enter_default_float_environment(&caller);
    const int wrong = arithmetic_wrong_answers(arithmetic_known_cases, arithmetic_known_answers,
                                               arithmetic_known_count, arithmetic_known_polygon_digest);
    // Has to be reached on every path after the enter call, or the caller's thread would go on
    // with the changed settings; an early return must not be added in between.
    leave_default_float_environment(&caller);
    return wrong == 0 ? nullptr : check_failed;
}

}  // namespace

const char* arithmetic_check_failure()
{
    // A function-local static is initialised once, and threads arriving meanwhile wait for it.
    // Null is stored like any other result, so a pass is not checked again.
    static const char* const failure = run_check();
    return failure;
}

const char* arithmetic_check_message()
{
    // Gives the text without running the check, so a non-null pointer from here says nothing about
    // whether this build failed.
    return check_failed;
}
