#pragma once

// Exact signs of the two questions a plane triangulation asks, on points
// whose coordinates are single-precision numbers: a double-precision answer
// where its proved error bound settles the sign, an exact one (error-free
// sums and products of doubles) where it does not. The sign depends only on
// the input floats, so it is the same on every platform, under any build
// flags and whatever floating-point environment is in force. The
// coordinates must be finite.

#include "geometry/rounding_fence.h"

#include <cmath>

namespace geom {

// The bound of the double evaluation of orient2d below: the computed det
// is within orient_bound (|left| + |right|) of the exact one (the classic
// bound for double inputs, which holds for floats: predicates.cpp says why).
constexpr double orient_bound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;

// The exact sign, for the cases the bound leaves open.
int orient2d_exact(float ax, float ay, float bx, float by, float cx, float cy);

// The sign of the area of the triangle a, b, c: +1 when the corners turn
// counter-clockwise, -1 when clockwise, 0 when they lie on one line
// (two equal corners included). Inline, since the cutters ask it in their
// inner loops and the double answer nearly always settles it.
inline int orient2d(float ax, float ay, float bx, float by, float cx, float cy)
{
    const double acx = static_cast<double>(ax) - cx, bcx = static_cast<double>(bx) - cx;
    const double acy = static_cast<double>(ay) - cy, bcy = static_cast<double>(by) - cy;
    // A rounded difference of two floats has the sign of the exact one and
    // is zero only when it is, and a product of nonzero ones does not
    // underflow: left and right have their exact signs. Without cancellation
    // (signs that differ, or a zero) the sign of det is settled. No fence:
    // a multiply-add fused into det rounds once instead of twice, which
    // only shrinks its error below the bound, and the answer is the exact
    // sign whichever way it is reached.
    const double left = acx * bcy;
    const double right = acy * bcx;
    if (left > 0) {
        if (right <= 0)
            return 1;
    } else if (left < 0) {
        if (right >= 0)
            return -1;
    } else {
        return (right < 0) - (right > 0);
    }
    const double det = left - right;
    const double bound = orient_bound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return orient2d_exact(ax, ay, bx, by, cx, cy);
}

// For a, b, c turning counter-clockwise: +1 when d lies strictly inside the
// circle through them, -1 strictly outside, 0 on it. (Clockwise a, b, c
// flip the sign; on one line, the sign says on which side of the line d is.)
int incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

}  // namespace geom
