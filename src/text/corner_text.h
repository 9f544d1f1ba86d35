#pragma once

#include "geometry/vector.h"
#include "text/float_text.h"

#include <cstddef>
#include <cstring>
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

// Makes the table; its text has corner_block spare bytes past the last
// corner, for copy_corner.
void make_corner_table(corner_table* t, const std::vector<Vector>& corners);

// Nearly every corner's text is shorter than this; such a text is copied as
// one block of this size, a few fixed moves in place of a call that first
// looks at the size. The block may take bytes past the text: both sides
// must have room for it (a corner table has, and so has any buffer of
// corner_text_max bytes).
constexpr std::size_t corner_block = 48;
static_assert(corner_text_max >= corner_block);

// Copies a corner's text of size bytes to at, with corner_block bytes of
// room at at and at text; returns the end of the copy.
inline char* copy_corner(char* at, const char* text, std::size_t size)
{
    if (size <= corner_block)
        std::memcpy(at, text, corner_block);
    else
        std::memcpy(at, text, size);
    return at + size;
}
