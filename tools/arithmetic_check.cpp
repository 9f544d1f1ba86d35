// The arithmetic self-check (src/geometry/arithmetic_check.h) as a program,
// which the build runs on what it built: status 1 and the reason when this
// build's arithmetic gives other bits than every correct build's.
//
//   zobrix_arithmetic_check

#include "geometry/arithmetic_check.h"

#include <cstdio>

int main()
{
    const char* failure = arithmetic_check_failure();
    if (failure == nullptr)
        return 0;
    std::fprintf(stderr, "%s\n", failure);
    return 1;
}
