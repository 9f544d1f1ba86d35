#pragma once

// Exact signs of the two questions a plane triangulation asks, on points
// whose coordinates are single-precision numbers: a double-precision answer
// where its proved error bound settles the sign, an exact one (error-free
// sums and products of doubles) where it does not. The sign depends only on
// the input floats, so it is the same on every platform, under any build
// flags and whatever floating-point environment is in force. The
// coordinates must be finite.

namespace geom {

// The sign of the area of the triangle a, b, c: +1 when the corners turn
// counter-clockwise, -1 when clockwise, 0 when they lie on one line
// (two equal corners included).
int orient2d(float ax, float ay, float bx, float by, float cx, float cy);

// For a, b, c turning counter-clockwise: +1 when d lies strictly inside the
// circle through them, -1 strictly outside, 0 on it. (Clockwise a, b, c
// flip the sign; on one line, the sign says on which side of the line d is.)
int incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);

}  // namespace geom
