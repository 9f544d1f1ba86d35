#pragma once

// ZOBRIX as a library: polygons cut into triangles by ear clipping in three
// dimensions, the same triangles, bit for bit, on every platform and
// whatever floating-point environment the caller has set; and the zobrix
// command's whole run. C++20; link zobrix::zobrix (CMake) or `pkg-config
// --libs zobrix`.

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#if defined(_WIN32) && defined(ZOBRIX_BUILDING_SHARED)
#define ZOBRIX_API __declspec(dllexport)
#elif defined(_WIN32) && defined(ZOBRIX_USING_SHARED)
#define ZOBRIX_API __declspec(dllimport)
#elif defined(__GNUC__)
#define ZOBRIX_API __attribute__((visibility("default")))
#else
#define ZOBRIX_API
#endif

namespace zobrix {

struct point {
    float x, y, z;
};

struct triangle {
    int a, b, c;  // corner numbers into the polygon given
};

// The triangles the command cuts this polygon into, in its order: each
// triangle's corners in the polygon's own order. Any number of corners (the
// files' limit of 17 is the command's, not the cutter's); cutting n corners
// takes time of the order of n^3. Fewer than three corners give none; a
// polygon with no ear left (its corners on a line, say) gives fewer than
// n - 2 triangles.
ZOBRIX_API std::vector<triangle> cut_polygon(std::span<const point> corners);

// Whether p lies inside the polygon: its angle sum seen from p exceeds pi,
// as the cutter decides it.
ZOBRIX_API bool inside_polygon(std::span<const point> polygon, const point& p);

// The command's whole run, as `zobrix model [triangle_file]` does it (an
// empty triangle_file: the default name); console text to `console`, or
// nowhere when `console` is null (the run is the same, silent); the exit
// status.
ZOBRIX_API int convert(const std::string& model, const std::string& triangle_file, std::FILE* console);

// The library's version, "1.3.0" say.
ZOBRIX_API const char* version();

}  // namespace zobrix
