#pragma once

#include "geometry/vector.h"
#include "text/float_text.h"

#include <cstddef>
#include <vector>

// Room for one corner's text: three numbers, each with its blank.
constexpr std::size_t corner_text_max = 3 * (float_text_max + 1);

// Writes a corner as both files hold it, "%f %f %f " (each number followed
// by a blank); out needs corner_text_max bytes. Returns the length.
std::size_t write_corner(char* out, const Vector* v);

// Every corner's text, made once for a list of corners: a vertex is written
// many times, in many polygons and triangles.
struct corner_table {
    std::vector<char> text;
    std::vector<std::size_t> start;  // corner i is text[start[i], start[i + 1])
};

void make_corner_table(corner_table* t, const std::vector<Vector>& corners);
