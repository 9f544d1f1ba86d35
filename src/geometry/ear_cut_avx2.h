#pragma once

#include "geometry/ieee_rules.h"

#include "geometry/vector.h"

// remove_triangle with the filter on four lanes of AVX2 (ear_cut_avx2.cpp),
// built where GCC can build it for x86-64 beside the code that runs on every
// such processor. Only to be called where the processor has AVX2. Not on
// Windows, where GCC does not align the stack for the 32-byte registers it
// may spill.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32)
#define ZOBRIX_AVX2_CUT 1
int remove_triangle_avx2(Vector* poly, int* corner, int* polysize, int tri[3]);
#else
#define ZOBRIX_AVX2_CUT 0
#endif
