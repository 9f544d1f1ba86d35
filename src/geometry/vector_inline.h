#pragma once

// The vector operations as inline functions, so that the
// inclusion test and the ear clipping (triangulate.cpp) can use them without a
// call per operation. vector.cpp exposes them under their public names; both
// are the same code, so the rounding is the same wherever they are used.
//
// Rounding rules: every product, sum, difference and quotient is
// formed in `ext` (x87 double-extended, 64-bit significand); a value is rounded
// to float only where it is stored into a Vector component or a float local,
// and to double only for the arguments of the square root and the arc cosine.
// On x86-64 float and double arithmetic is SSE (FLT_EVAL_METHOD 0), so a float
// or double local really holds a rounded value; long double is x87 and keeps
// its 64-bit significand (the precision control is at 64 bits on this ABI).

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/vector.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the geometry needs x87 double-extended long double (64-bit significand)");
static_assert(std::numeric_limits<float>::digits == 24 && std::numeric_limits<float>::is_iec559,
              "float must be IEEE 754 binary32");
static_assert(std::numeric_limits<double>::digits == 53 && std::numeric_limits<double>::is_iec559,
              "double must be IEEE 754 binary64");
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "float and double expressions must be evaluated in their own precision (FLT_EVAL_METHOD 0)"
#endif

namespace geom {

using ext = long double;

// The single-precision number nearest pi, slightly above pi.
inline constexpr float pi_float = std::bit_cast<float>(std::uint32_t{0x40490FDBu});
// The double-precision pi that the inclusion test compares the length with.
inline constexpr double pi_double = 3.141592653589793;
// The single-precision one third that scales the centroid (a product, not a division by 3).
inline constexpr float one_third = std::bit_cast<float>(std::uint32_t{0x3EAAAAABu});

inline void init(Vector* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

inline void copy(Vector* v1, const Vector* v2) {
    v1->x = v2->x;
    v1->y = v2->y;
    v1->z = v2->z;
}

// Each component is stored before the next one is read: v1 may be v2 or v3.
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

inline void scale(Vector* v, float k) {
    v->x = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->x));
    v->y = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->y));
    v->z = static_cast<float>(static_cast<ext>(k) * static_cast<ext>(v->z));
}

// s = (x x + y y) + z z in ext, rounded to double, root taken in ext, rounded
// to float.
inline float mag(const Vector* v) {
    const ext x = v->x, y = v->y, z = v->z;
    const ext s = (x * x + y * y) + z * z;
    const double d = static_cast<double>(s);
    const float m = static_cast<float>(std::sqrt(static_cast<ext>(d)));
    return m;
}

// Unrounded ext result.
inline ext dot(const Vector* v1, const Vector* v2) {
    return (static_cast<ext>(v1->x) * v2->x + static_cast<ext>(v1->y) * v2->y) +
           static_cast<ext>(v1->z) * v2->z;
}

// v1 must be distinct from v2 and v3.
inline void cross(Vector* v1, const Vector* v2, const Vector* v3) {
    v1->x = static_cast<float>(static_cast<ext>(v2->y) * v3->z - static_cast<ext>(v2->z) * v3->y);
    v1->y = static_cast<float>(static_cast<ext>(v2->z) * v3->x - static_cast<ext>(v2->x) * v3->z);
    v1->z = static_cast<float>(static_cast<ext>(v2->x) * v3->y - static_cast<ext>(v2->y) * v3->x);
}

inline float angle(const Vector* v1, const Vector* v2) {
    const float mag1 = mag(v1);
    const float mag2 = mag(v2);
    const ext prod = static_cast<ext>(mag1) * mag2;
    float angle;
    if (prod == 0) {
        angle = 0.0f;
    } else {
        const float cos_theta = static_cast<float>(dot(v1, v2) / prod);
        if (cos_theta <= -1.0f) {
            angle = pi_float;
        } else if (cos_theta >= 1.0f) {
            angle = 0.0f;
        } else {
            // The double arc cosine of cos_theta widened exactly to double,
            // rounded to float (acosf or acosl give other last bits).
            angle = static_cast<float>(std::acos(static_cast<double>(cos_theta)));
        }
    }
    return angle;
}

}  // namespace geom
