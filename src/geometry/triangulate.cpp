// The angle-sum inclusion test and ear clipping built on it.

#include "geometry/triangulate.h"

#include "geometry/ear_cut.h"
#include "geometry/ear_cut_avx2.h"
#include "geometry/filter_lanes.h"
#include "geometry/inside_filter.h"
#include "geometry/vector_inline.h"

// ---------------------------------------------------------------- exact rules

float poly_inside_length(const Vector* poly, int polysize, const Vector* v) {
    Vector sum, v1, v2, term;
    // The sum starts at zero, so with polysize 0 the loop and its modulo never run and the length
    // is 0, which poly_inside_exact answers with 0.
    geom::init(&sum, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < polysize; i++) {
        geom::sub(&v1, v, &poly[i]);
        // The modulo closes the outline: with four corners, i = 3 pairs poly[3] with poly[0].
        geom::sub(&v2, v, &poly[(i + 1) % polysize]);
        geom::angle_term(&term, &v1, &v2, geom::mag(&v1), geom::mag(&v2));
        // Float addition rounds at each step, so the terms must go in from poly[0] in order;
        // starting at another corner can change the last bits of the length.
        geom::add(&sum, &sum, &term);
    }
    return geom::mag(&sum);
}

// A NaN length compares false against pi and so gives 0.
int poly_inside_exact(const Vector* poly, int polysize, const Vector* v) {
    // The float length against the double pi: a length of exactly 3.1415927
    // (the float nearest pi, above it) counts as inside.
    return static_cast<double>(poly_inside_length(poly, polysize, v)) > geom::pi_double ? 1 : 0;
}

// ---------------------------------------------------------------- the filtered test

int poly_inside(const Vector* poly, int polysize, const Vector* v) {
    return geom::inside_filtered<geom::lanes>(poly, polysize, v);
}

// ---------------------------------------------------------------- ear clipping

bool cut_lanes_available(cut_lanes kind) {
    switch (kind) {
    case cut_lanes::portable:
        return true;
    case cut_lanes::sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case cut_lanes::avx2:
#if ZOBRIX_AVX2_CUT
        // Needs both: the AVX2 code in the build, and a processor that reports the instructions at
        // run time.
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

int remove_triangle_on(cut_lanes kind, Vector* poly, int* corner, int* polysize, int tri[3]) {
    switch (kind) {
    case cut_lanes::portable:
        return geom::cut_ear<geom::lanes_portable, true>(poly, corner, polysize, tri);
    case cut_lanes::sse2:
        return geom::cut_ear<geom::lanes, true>(poly, corner, polysize, tri);
    case cut_lanes::avx2:
#if ZOBRIX_AVX2_CUT
        // Asked on each call, since AVX2 instructions would fault on a processor without them; a
        // refusal falls through to the two-lane cut below.
        if (cut_lanes_available(cut_lanes::avx2)) return remove_triangle_avx2(poly, corner, polysize, tri);
#endif
        break;
    }
    return geom::cut_ear<geom::lanes, true>(poly, corner, polysize, tri);
}

namespace {

using cut_function = int (*)(Vector*, int*, int*, int*);

int cut_on_lanes(Vector* poly, int* corner, int* polysize, int tri[3]) {
    return geom::cut_ear<geom::lanes, true>(poly, corner, polysize, tri);
}

// The widest lanes this processor has; every choice makes the same cuts.
cut_function widest_cut() {
#if ZOBRIX_AVX2_CUT
    if (cut_lanes_available(cut_lanes::avx2)) return remove_triangle_avx2;
#endif
    return cut_on_lanes;
}

}  // namespace

int remove_triangle(Vector* poly, int* corner, int* polysize, int tri[3]) {
    // Initialised once, on the first call, so the processor is queried a single time and later
    // calls go straight through the pointer.
    static const cut_function chosen = widest_cut();
    return chosen(poly, corner, polysize, tri);
}

int remove_triangle_exact(Vector* poly, int* corner, int* polysize, int tri[3]) {
    // Differs from cut_on_lanes only in the false, which puts the exact rules in place of the
    // filtered test.
    return geom::cut_ear<geom::lanes, false>(poly, corner, polysize, tri);
}
