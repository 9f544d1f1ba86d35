// Arbitrary polygons of 0 to 20 corners through remove_triangle, cut until it
// returns 0.
//
// The first byte gives the corner count (byte % 21) and how the corners are
// coded (byte / 21 % 3):
//   0: twelve bytes a corner, the bit patterns of x, y and z (NaN,
//      infinities, subnormals and huge values all come this way);
//   1: three bytes a corner, each a small whole number from -120 to 120, or
//      one of a few chosen extremes; lines, repeats and planes come easily;
//   2: six bytes a corner, each coordinate coded as in 1 and then moved by
//      -128 to 127 steps of its last bit: almost on a line, almost equal.
// Missing bytes read as 0. Bytes left after the corners give a point to test.
//
// Every call must either cut (three neighbouring corners of the polygon as it
// was, in its order; polysize one less, 0 after the last three) or change
// nothing; never more than n - 2 triangles. The fast inclusion test must give
// the answer of the exact rules wherever it is asked (the given point, the
// corners, the middles of the edges), neither form of its filter may claim a
// wrong answer (its portable lanes must sum as the SSE2 ones do, bit for
// bit), and remove_triangle must cut exactly as remove_triangle_exact
// does. Where the processor has x87 double-extended arithmetic, the vector
// operations, the inclusion test and the cutting must also match the same
// rules written in it, bit for bit, and so must every fast path of the
// arithmetic on inputs built from the point and each corner at its decision
// points (tests/decision_points.h).

#include "fuzz_check.h"
#include "geometry/inside_filter.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"
#include "../tests/decision_points.h"
#include "../tests/x87_reference.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int most_corners = 20;

std::uint32_t bits_of(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

float small_number(std::uint8_t byte)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, FLT_MAX, -FLT_MAX,
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        FLT_MIN, 1e30f, -1e30f, 1e-30f, 0.5f, -0.0f, 1e19f, 1e-19f,
    };
    int v = static_cast<std::int8_t>(byte);
    if (v >= -120 && v <= 120)
        return static_cast<float>(v);
    int k = v > 120 ? v - 121 : v + 128 + 7;
    return extremes[k % static_cast<int>(sizeof extremes / sizeof extremes[0])];
}

float next_float(byte_source* s, int coding)
{
    if (coding == 0) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(next_byte(s)) << (8 * i);
        return std::bit_cast<float>(u);
    }
    float f = small_number(next_byte(s));
    if (coding == 2) {
        // Steps of the last bit, on the bit pattern: across zero this runs
        // into the other sign's small numbers, which is as good a neighbour.
        int steps = static_cast<std::int8_t>(next_byte(s));
        f = std::bit_cast<float>(bits_of(f) + static_cast<std::uint32_t>(steps));
    }
    return f;
}

void check_inside(const Vector* poly, int polysize, const Vector* v)
{
    int exact = poly_inside_exact(poly, polysize, v);
    float length = poly_inside_length(poly, polysize, v);
    fuzz_check(exact == (static_cast<double>(length) > 3.141592653589793 ? 1 : 0),
               "poly_inside_exact agrees with its length");
    int filter = poly_inside_filter(poly, polysize, v);
    fuzz_check(filter == -1 || filter == exact, "the filter claims the wrong answer");
    // The portable lanes (what runs without SSE2) give the sums of this
    // machine's lanes bit for bit, at one point and at two.
    double a2 = -1, b2 = -1;
    const bool ok = geom::filter_length2(poly, polysize, v, &a2);
    const bool portable_ok = geom::filter_length2_portable(poly, polysize, v, &b2);
    fuzz_check(ok == portable_ok && (!ok || std::bit_cast<std::uint64_t>(a2) == std::bit_cast<std::uint64_t>(b2)),
               "the portable filter sums otherwise");
    const Vector* q = polysize > 0 ? &poly[0] : v;
    double two[2] = {-1, -1}, portable_two[2] = {-1, -1};
    bool two_ok[2], portable_two_ok[2];
    geom::filter_length2_two(poly, polysize, v, q, two, two_ok);
    geom::filter_length2_two_portable(poly, polysize, v, q, portable_two, portable_two_ok);
    for (int k = 0; k < 2; ++k) {
        fuzz_check(two_ok[k] == portable_two_ok[k] &&
                       (!two_ok[k] || std::bit_cast<std::uint64_t>(two[k]) ==
                                          std::bit_cast<std::uint64_t>(portable_two[k])),
                   "the portable two-point filter sums otherwise");
        const int decided = two_ok[k] ? geom::filter_decide(polysize, two[k]) : -1;
        fuzz_check(decided == -1 || decided == poly_inside_exact(poly, polysize, k == 0 ? v : q),
                   "the two-point filter claims the wrong answer");
    }
    fuzz_check(poly_inside(poly, polysize, v) == exact, "poly_inside differs from the exact rules");
#if ZOBRIX_X87_REFERENCE
    fuzz_check(x87::inside(poly, polysize, v) == exact, "poly_inside_exact differs from the x87 rules");
#endif
}

// Every vector operation on the point and each corner against the same rules
// in x87 arithmetic, bit for bit (NaN against NaN).
void check_operations(const Vector* a, const Vector* b)
{
#if ZOBRIX_X87_REFERENCE
    auto same_float = [](float f, float g) { return bits_of(f) == bits_of(g) || (f != f && g != g); };
    Vector c1, c2;
    geom::cross(&c1, a, b);
    x87::cross(&c2, a, b);
    fuzz_check(same_float(c1.x, c2.x) && same_float(c1.y, c2.y) && same_float(c1.z, c2.z),
               "geom::cross differs from x87");
    fuzz_check(same_float(geom::mag(a), x87::mag(a)), "geom::mag differs from x87");
    const geom::extended d1 = geom::dot(a, b);
    const geom::extended d2 = x87::to_extended(x87::dot(a, b));
    const bool finite = geom::extended_finite(d1);
    fuzz_check(finite == geom::extended_finite(d2) &&
                   (finite ? d1.significand == d2.significand && d1.negative == d2.negative &&
                                 (d1.significand == 0 || d1.exponent == d2.exponent)
                           : (d1.significand != 0) == (d2.significand != 0)),
               "geom::dot differs from x87");
    fuzz_check(same_float(geom::angle(a, b), x87::angle(a, b)), "geom::angle differs from x87");
#else
    (void)a;
    (void)b;
#endif
}

// The fast paths at their decision points (decision_points.h), the inputs
// built from two corners' numbers: a quotient, a root, a squared length, a
// cross product component and a dot product's sums next to the midpoints
// where only the guarded road gives the rules' answer.
void check_decision_points(const Vector* a, const Vector* b)
{
#if ZOBRIX_X87_REFERENCE
    const std::uint32_t k = bits_of(b->x) ^ bits_of(b->y) ^ bits_of(b->z);
    decision::quotient_input q;
    if (decision::quotient_near_midpoint(a->x, a->y, a->z, 40 + static_cast<int>(k % 41), (k >> 8) & 1,
                                         (k >> 9) & 1, &q))
        fuzz_check(decision::check_quotient(q).matches, "the angle's quotient differs from x87 next to a midpoint");
    double d;
    if (decision::square_near_midpoint(b->x, static_cast<int>(k % 7) - 3, &d))
        fuzz_check(decision::check_root(d).matches, "the root differs from x87 next to a midpoint");
    Vector v, w;
    if (decision::square_sum_near_double_midpoint(a->y, 55 + static_cast<int>(k % 21), &v))
        fuzz_check(decision::check_length_square(v).matches, "the squared length differs from x87 next to a midpoint");
    if (decision::difference_near_midpoint(a->z, 1 + static_cast<int>(k % 23), (k >> 10) & 1, (k >> 11) & 1, &v, &w))
        fuzz_check(decision::check_cross(v, w).matches, "the cross product differs from x87 next to a midpoint");
    if (decision::products_at_a_sixty_four_bit_tie(a->x, b->y, 1 + static_cast<int>(k % 80), (k >> 12) & 1, &v, &w))
        fuzz_check(decision::check_dot(v, w).matches, "the dot product differs from x87 at a 64-bit tie");
#else
    (void)a;
    (void)b;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_source src{data, size};
    std::uint8_t head = next_byte(&src);
    const int count = head % (most_corners + 1);
    const int coding = head / (most_corners + 1) % 3;
    Vector corners[most_corners] = {};
    for (int i = 0; i < count; ++i) {
        float x = next_float(&src, coding);
        float y = next_float(&src, coding);
        float z = next_float(&src, coding);
        corners[i] = Vector{x, y, z};
    }
    if (src.left > 0) {
        Vector v{next_float(&src, coding), next_float(&src, coding), next_float(&src, coding)};
        check_inside(corners, count, &v);
        for (int i = 0; i < count; ++i) {
            check_operations(&v, &corners[i]);
            check_decision_points(&v, &corners[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        const Vector* a = &corners[i];
        const Vector* b = &corners[(i + 1) % count];
        Vector middle{(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
        check_inside(corners, count, a);
        check_inside(corners, count, &middle);
    }

    // One spare place past the corners: nothing may be written there.
    Vector poly[most_corners + 1];
    std::memcpy(poly, corners, sizeof corners);
    const Vector guard{1.5f, -2.5f, 3.5f};
    poly[most_corners] = guard;
    std::vector<int> left;  // the original place of each corner still in the polygon
    for (int i = 0; i < count; ++i)
        left.push_back(i);
    int polysize = count;
    int triangles = 0;
    // The reference cuts the same polygon beside it, step for step.
    Vector twin[most_corners];
    std::memcpy(twin, corners, sizeof corners);
    int twin_size = count;
#if ZOBRIX_X87_REFERENCE
    Vector x87_twin[most_corners];
    std::memcpy(x87_twin, corners, sizeof corners);
    int x87_size = count;
#endif
    int number[most_corners + 1];
    int twin_number[most_corners];
    for (int i = 0; i < count; ++i)
        number[i] = twin_number[i] = i;
    number[most_corners] = -99;  // a guard past the last corner number
    for (;;) {
        Vector before[most_corners];
        std::memcpy(before, poly, sizeof before);
        // The two-lane portable form cuts the same on a copy (remove_triangle
        // takes the widest lanes this processor has).
        Vector lane_twin[most_corners];
        int lane_number[most_corners];
        std::memcpy(lane_twin, poly, sizeof lane_twin);
        std::memcpy(lane_number, number, sizeof lane_number);
        int lane_size = polysize;
        int lane_tri[3] = {-2, -2, -2};
        const int lane_r = remove_triangle_on(cut_lanes::portable, lane_twin, lane_number, &lane_size, lane_tri);
        fuzz_cut done{0, polysize, {-2, -2, -2}};
        done.r = remove_triangle(poly, number, &polysize, done.tri);
        fuzz_check(lane_r == done.r && lane_size == polysize && lane_tri[0] == done.tri[0] &&
                       lane_tri[1] == done.tri[1] && lane_tri[2] == done.tri[2],
                   "the portable lanes cut otherwise");
        fuzz_check(same_bits(poly[most_corners], guard) && number[most_corners] == -99, "written past the polygon");
        int twin_tri[3] = {-2, -2, -2};
        int twin_r = remove_triangle_exact(twin, twin_number, &twin_size, twin_tri);
        fuzz_check(twin_r == done.r && polysize == twin_size && twin_tri[0] == done.tri[0] &&
                       twin_tri[1] == done.tri[1] && twin_tri[2] == done.tri[2],
                   "remove_triangle cuts otherwise than remove_triangle_exact");
#if ZOBRIX_X87_REFERENCE
        const Vector mark{-7.0f, -7.0f, -7.0f};
        Vector w[3] = {mark, mark, mark};
        int x87_r = x87::remove_triangle(x87_twin, &x87_size, &w[0], &w[1], &w[2]);
        fuzz_check(x87_r == done.r && polysize == x87_size &&
                       (done.r == 0 || (same_bits(corners[done.tri[0]], w[0]) &&
                                        same_bits(corners[done.tri[1]], w[1]) &&
                                        same_bits(corners[done.tri[2]], w[2]))),
                   "remove_triangle cuts otherwise than x87");
#endif
        for (int i = 0; i < polysize; ++i)
            fuzz_check(same_bits(poly[i], twin[i]) && number[i] == twin_number[i],
                       "remove_triangle leaves another polygon");
        if (!fuzz_check_cut(&done, polysize, poly, number, before, most_corners, corners, count, &left,
                            &triangles))
            break;
    }
    if (count >= 3 && polysize == 0)
        fuzz_check(triangles == count - 2, "a polygon used up gives n - 2 triangles");
    return 0;
}
