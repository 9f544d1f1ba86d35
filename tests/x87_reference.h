#pragma once

// The rounding rules written directly in x87 double-extended arithmetic
// (long double with a 64-bit significand), where the processor has it: the
// reference that the portable arithmetic of the geometry must match bit for
// bit. Only tests and the geometry fuzz target use it; the product never
// does. Elsewhere ZOBRIX_X87_REFERENCE is 0 and the comparisons are left out.

#include <cfloat>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define ZOBRIX_X87_REFERENCE 1
#else
#define ZOBRIX_X87_REFERENCE 0
#endif

#if ZOBRIX_X87_REFERENCE

#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/extended.h"
#include "geometry/vector.h"

namespace x87 {

using ext = long double;

inline constexpr float pi_float = std::bit_cast<float>(std::uint32_t{0x40490FDBu});
inline constexpr double pi_double = 3.141592653589793;
inline constexpr float one_third = std::bit_cast<float>(std::uint32_t{0x3EAAAAABu});

inline void add(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = static_cast<float>(static_cast<ext>(v2->x) + static_cast<ext>(v3->x));
    v1->y = static_cast<float>(static_cast<ext>(v2->y) + static_cast<ext>(v3->y));
    v1->z = static_cast<float>(static_cast<ext>(v2->z) + static_cast<ext>(v3->z));
}

inline void sub(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = static_cast<float>(static_cast<ext>(v2->x) - static_cast<ext>(v3->x));
    v1->y = static_cast<float>(static_cast<ext>(v2->y) - static_cast<ext>(v3->y));
    v1->z = static_cast<float>(static_cast<ext>(v2->z) - static_cast<ext>(v3->z));
}

// The compiler may narrow a product of two floats rounded to float to a
// float product, and then fuse it with the sum that follows (a build with
// contraction on): each product passes through memory, so that the reference
// keeps its rounding under every flag.
inline void scale(Vector* v, float k) {
    volatile float x = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->x));
    volatile float y = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->y));
    volatile float z = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->z));
    v->x = x;
    v->y = y;
    v->z = z;
}

inline float mag(const Vector* v) {
    const ext x = v->x, y = v->y, z = v->z;
    const ext s = (x * x + y * y) + z * z;
    const double d = static_cast<double>(s);
    return static_cast<float>(std::sqrt(static_cast<ext>(d)));
}

inline ext dot(const Vector* v1, const Vector* v2) {
    return (static_cast<ext>(v1->x) * v2->x + static_cast<ext>(v1->y) * v2->y) + static_cast<ext>(v1->z) * v2->z;
}

inline void cross(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = static_cast<float>(static_cast<ext>(v2->y) * v3->z - static_cast<ext>(v2->z) * v3->y);
    v1->y = static_cast<float>(static_cast<ext>(v2->z) * v3->x - static_cast<ext>(v2->x) * v3->z);
    v1->z = static_cast<float>(static_cast<ext>(v2->x) * v3->y - static_cast<ext>(v2->y) * v3->x);
}

inline float angle(const Vector* v1, const Vector* v2) {
    const float mag1 = mag(v1);
    const float mag2 = mag(v2);
    const ext prod = static_cast<ext>(mag1) * mag2;
    if (prod == 0) return 0.0f;
    const float cos_theta = static_cast<float>(dot(v1, v2) / prod);
    if (cos_theta <= -1.0f) return pi_float;
    if (cos_theta >= 1.0f) return 0.0f;
    return static_cast<float>(std::acos(static_cast<double>(cos_theta)));
}

// A long double as the portable arithmetic keeps a 64-bit value.
inline geom::extended to_extended(ext v) {
    if (v != v) return geom::extended{1, geom::extended_special, std::signbit(v)};
    if (v == INFINITY || v == -INFINITY) return geom::extended{0, geom::extended_special, v < 0};
    if (v == 0) return geom::extended{0, 0, std::signbit(v)};
    int e = 0;
    const ext f = std::frexp(v < 0 ? -v : v, &e);  // f in [1/2, 1)
    return geom::extended{static_cast<std::uint64_t>(std::ldexp(f, 64)), e - 1, v < 0};
}

inline float inside_length(const Vector* poly, int polysize, const Vector* v) {
    Vector sum, v1, v2, c;
    sum = Vector{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < polysize; i++) {
        sub(&v1, v, &poly[i]);
        sub(&v2, v, &poly[(i + 1) % polysize]);
        cross(&c, &v1, &v2);
        const float magcross = mag(&c);
        if (magcross > 0.0f) scale(&c, static_cast<float>(1.0L / static_cast<ext>(magcross)));
        scale(&c, angle(&v1, &v2));
        add(&sum, &sum, &c);
    }
    return mag(&sum);
}

inline int inside(const Vector* poly, int polysize, const Vector* v) {
    return static_cast<double>(inside_length(poly, polysize, v)) > pi_double ? 1 : 0;
}

inline int remove_triangle(Vector* poly, int* polysize, Vector* v1, Vector* v2, Vector* v3) {
    const int n = *polysize;
    if (n < 3) return 0;
    if (n == 3) {
        *v1 = poly[0];
        *v2 = poly[1];
        *v3 = poly[2];
        *polysize = 0;
        return 1;
    }
    for (int i = 0; i < n; i++) {
        const int a = i, b = (i + 1) % n, c = (i + 2) % n;
        const Vector tri[3] = {poly[a], poly[b], poly[c]};
        Vector center{0.0f, 0.0f, 0.0f};
        add(&center, &center, &tri[0]);
        add(&center, &center, &tri[1]);
        add(&center, &center, &tri[2]);
        scale(&center, one_third);
        if (!inside(poly, n, &center)) continue;
        bool holds = false;
        for (int j = 0; j < n && !holds; j++) {
            if (j == a || j == b || j == c) continue;
            holds = inside(tri, 3, &poly[j]) != 0;
        }
        if (holds) continue;
        *v1 = tri[0];
        *v2 = tri[1];
        *v3 = tri[2];
        *polysize = n - 1;
        for (int j = b; j <= n - 2; j++) poly[j] = poly[j + 1];
        return 1;
    }
    return 0;
}

}  // namespace x87

#endif
