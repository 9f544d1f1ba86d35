// The ear clipping of ear_cut.h on four lanes of doubles, for processors with
// AVX2, chosen at run time (triangulate.cpp). The headers every build uses
// come first, built for every processor; the target pragma then covers only
// what this file defines and what ear_cut.h makes on these lanes.

#include "geometry/ear_cut_avx2.h"

#if ZOBRIX_AVX2_CUT

#include <immintrin.h>

#include "geometry/filter_lanes.h"
#include "geometry/inside_filter.h"
#include "geometry/rounding_fence.h"
#include "geometry/triangulate.h"
#include "geometry/vector_inline.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// Four doubles in one register, with the operations of filter_lanes.h: each
// the same IEEE operation, lane for lane, as the two-lane forms.
struct lanes_avx2 {
    static constexpr int width = 4;
    __m256d v;
};

// Where the build lets the compiler fuse, a product is kept apart from the
// sum that takes it, as in the other lanes.
inline __m256d fenced_wide(__m256d x) {
#if ZOBRIX_CAN_FUSE
    asm("" : "+x"(x));
#endif
    return x;
}

inline lanes_avx2 operator+(lanes_avx2 a, lanes_avx2 b) { return {_mm256_add_pd(a.v, b.v)}; }
inline lanes_avx2 operator-(lanes_avx2 a, lanes_avx2 b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline lanes_avx2 operator*(lanes_avx2 a, lanes_avx2 b) { return {fenced_wide(_mm256_mul_pd(a.v, b.v))}; }
inline lanes_avx2 operator/(lanes_avx2 a, lanes_avx2 b) { return {_mm256_div_pd(a.v, b.v)}; }
inline lanes_avx2 lanes_sqrt(lanes_avx2 a) { return {_mm256_sqrt_pd(a.v)}; }

// The predicates of the SSE2 compares: ordered and signalling for < and >,
// ordered for ==, unordered for != and not <=.
inline lanes_avx2 lanes_lt(lanes_avx2 a, lanes_avx2 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OS)}; }
inline lanes_avx2 lanes_gt(lanes_avx2 a, lanes_avx2 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OS)}; }
inline lanes_avx2 lanes_eq(lanes_avx2 a, lanes_avx2 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
inline lanes_avx2 lanes_ne(lanes_avx2 a, lanes_avx2 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
inline lanes_avx2 lanes_nle(lanes_avx2 a, lanes_avx2 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NLE_US)}; }
inline lanes_avx2 lanes_max(lanes_avx2 a, lanes_avx2 b) { return {_mm256_max_pd(a.v, b.v)}; }
inline lanes_avx2 lanes_min(lanes_avx2 a, lanes_avx2 b) { return {_mm256_min_pd(a.v, b.v)}; }

inline lanes_avx2 lanes_and(lanes_avx2 a, lanes_avx2 b) { return {_mm256_and_pd(a.v, b.v)}; }
inline lanes_avx2 lanes_or(lanes_avx2 a, lanes_avx2 b) { return {_mm256_or_pd(a.v, b.v)}; }
inline lanes_avx2 lanes_and_not(lanes_avx2 a, lanes_avx2 b) { return {_mm256_andnot_pd(a.v, b.v)}; }

inline int lanes_signs(lanes_avx2 a) { return _mm256_movemask_pd(a.v); }
inline void lanes_load(lanes_avx2* r, const double* v) { r->v = _mm256_set_pd(v[3], v[2], v[1], v[0]); }
inline void lanes_store(lanes_avx2 a, double* v) { _mm256_storeu_pd(v, a.v); }
inline lanes_avx2 lanes_splat(lanes_avx2*, double x) { return {_mm256_set1_pd(x)}; }

}  // namespace

#include "geometry/ear_cut.h"

int remove_triangle_avx2(Vector* poly, int* corner, int* polysize, int tri[3]) {
    return geom::cut_ear<lanes_avx2, true>(poly, corner, polysize, tri);
}

#pragma GCC pop_options

#endif
