// The geometry's and the number text's answers on a fixed set of inputs, as
// one line of digests: tools/flags_check.sh builds this with each fast-math
// style flag appended after the project's and compares the line with the
// plain build's. The inputs lie where the last bits are at stake: floats of
// few significant bits, nearly cancelling products, infinities and NaN,
// corners on a coarse grid (collinear, repeated, on an edge). This file's
// own code is integer-only, so the flags change nothing here but in the
// code it calls.
//
//   flags_probe   (prints: cross length dot angle inside cut text)

#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "text/float_text.h"

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

struct digest {
    std::uint64_t h = 0xcbf29ce484222325ull;
};

void add_bits(digest* d, std::uint64_t x)
{
    for (int i = 0; i < 8; ++i, x >>= 8) {
        d->h ^= x & 0xff;
        d->h *= 0x100000001b3ull;
    }
}

// Every NaN counts as one: which NaN comes out is the processor's business.
void add_float(digest* d, float f)
{
    std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    if ((bits & 0x7fffffffu) > 0x7f800000u)
        bits = 0x7fc00000u;
    add_bits(d, bits);
}

std::uint64_t next_random(std::uint64_t* state)
{
    std::uint64_t x = (*state += 0x9e3779b97f4a7c15ull);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A float of random sign with an exponent near 1 and a significand of 1 to
// 24 random bits, built from its bit pattern.
float random_float(std::uint64_t* state)
{
    std::uint64_t r = next_random(state);
    int kept = 1 + static_cast<int>(r % 24);
    std::uint32_t mantissa = static_cast<std::uint32_t>(r >> 8) & 0x7fffffu;
    mantissa &= ~((1u << (24 - kept)) - 1u) & 0x7fffffu;
    std::uint32_t exponent = 127 - 6 + static_cast<std::uint32_t>((r >> 40) % 13);
    std::uint32_t sign = static_cast<std::uint32_t>(r >> 63) << 31;
    return std::bit_cast<float>(sign | exponent << 23 | mantissa);
}

// The values that no random draw gives: infinities, NaN, the largest float
// and the smallest subnormal, each signed.
float special_float(std::uint64_t* state)
{
    static const std::uint32_t bits[] = {0x7f800000u, 0xff800000u, 0x7fc00000u, 0x7f7fffffu,
                                         0xff7fffffu, 0x00000001u, 0x80000001u, 0x00000000u};
    return std::bit_cast<float>(bits[next_random(state) % 8]);
}

// A vector of three such floats, drawn in order (arguments of one call
// would be drawn in the compiler's order).
Vector random_vector(std::uint64_t* state, float (*draw)(std::uint64_t*), float (*draw_z)(std::uint64_t*))
{
    Vector v;
    v.x = draw(state);
    v.y = draw(state);
    v.z = draw_z(state);
    return v;
}

// A corner on a grid of 8 steps a side, most of a polygon's corners then
// falling on lines and edges of the others.
float grid_float(std::uint64_t* state)
{
    return static_cast<float>(static_cast<int>(next_random(state) % 9) - 4);
}

// The same in eighths, for the height: the polygons are nearly flat.
float flat_grid_float(std::uint64_t* state)
{
    static const float eighths[9] = {-0.5f, -0.375f, -0.25f, -0.125f, 0.0f, 0.125f, 0.25f, 0.375f, 0.5f};
    return eighths[next_random(state) % 9];
}

float zero_float(std::uint64_t*)
{
    return 0.0f;
}

// f moved up by steps last places (in magnitude).
float nudged(float f, std::uint32_t steps)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) + steps);
}

}  // namespace

int main()
{
    digest cross_d, length_d, dot_d, angle_d, inside_d, cut_d, text_d;
    std::uint64_t state = 27;
    for (int i = 0; i < 400000; ++i) {
        Vector a = random_vector(&state, random_float, random_float);
        Vector b = random_vector(&state, random_float, random_float);
        Vector c;
        // One pair in 64 with a value no random draw gives.
        if (i % 64 == 0)
            a.y = special_float(&state);
        // Every other pair nearly parallel: b a few last places off a.
        if (i % 2) {
            std::uint32_t r = static_cast<std::uint32_t>(next_random(&state));
            geom::init(&b, nudged(a.x, r & 3), nudged(a.y, r >> 2 & 3), nudged(a.z, r >> 4 & 3));
        }
        geom::cross(&c, &a, &b);
        add_float(&cross_d, c.x);
        add_float(&cross_d, c.y);
        add_float(&cross_d, c.z);
        add_float(&length_d, geom::mag(&a));
        geom::extended d = geom::dot(&a, &b);
        add_bits(&dot_d, d.significand);
        add_bits(&dot_d, static_cast<std::uint64_t>(d.exponent) << 1 | (d.negative ? 1 : 0));
        add_float(&angle_d, geom::angle(&a, &b));
        char text[float_text_max];
        std::size_t n = write_float(text, c.x);
        float back = 0.0f;
        std::size_t used = read_float(text, text + n, &back);
        add_bits(&text_d, n << 8 | used);
        add_float(&text_d, back);
    }
    for (int i = 0; i < 20000; ++i) {
        const int corners = 3 + static_cast<int>(next_random(&state) % 10);
        Vector poly[12];
        int corner[12];
        for (int k = 0; k < corners; ++k) {
            poly[k] = random_vector(&state, grid_float, flat_grid_float);
            corner[k] = k;
        }
        Vector v = random_vector(&state, grid_float, zero_float);
        add_float(&inside_d, poly_inside_length(poly, corners, &v));
        add_bits(&inside_d, static_cast<std::uint64_t>(poly_inside(poly, corners, &v)));
        int size = corners, tri[3];
        while (size > 0 && remove_triangle(poly, corner, &size, tri))
            add_bits(&cut_d, static_cast<std::uint64_t>(tri[0] << 16 | tri[1] << 8 | tri[2]));
        add_bits(&cut_d, static_cast<std::uint64_t>(size));
    }
    std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                " %016" PRIx64 "\n",
                cross_d.h, length_d.h, dot_d.h, angle_d.h, inside_d.h, cut_d.h, text_d.h);
    return 0;
}
