#pragma once

#include "geometry/vector.h"

#include <string_view>

// The most corners a polygon of the triangle stage may have: ear clipping
// costs grow with the square of the corner count, and the polygon file's
// writers keep far below it for ordinary models.
constexpr int max_corners = 17;

// A line that begins with a digit and holds a blank is a polygon line; any
// other line is a name line. (Group names are single words, so a name that
// begins with a digit is never taken for a polygon.)
bool is_polygon_line(std::string_view line);

// The corner count at the front of a polygon line, or max_corners + 1 for any
// larger count, however many digits it has. *digits receives the count's
// digits without leading zeros ("0" for zero), to be shown as written.
int polygon_count(std::string_view line, std::string_view* digits);

// Reads count corners of x, y and z. Each corner is read from the blank in
// front of it: the count's blank for the first (index 1, or 2 for a two-digit
// count), then three blanks on for each following one. False when the line
// supplies fewer than count corners.
bool read_polygon_corners(Vector* poly, std::string_view line, int count);
