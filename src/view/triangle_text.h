#pragma once

#include "io/line_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The triangle file as the viewer reads it. A line of one word is a group's
// name line; a line of nine words, each of them wholly a number as the "%f"
// conversion reads it, is a triangle of the group named last; a line of no
// word is passed over. Any other line is neither and is skipped, with its
// number noted. Triangle files hold one section per group, but sections that
// repeat a name are taken as one group, so the legend lists each name once.

struct view_group {
    std::string name;     // the name line's word, as its bytes stand in the file
    bool named;           // false for the triangles before any name line
    long long triangles;  // its triangles in the picture (all numbers finite)
};

struct view_triangle {
    float corner[9];  // x y z of each corner, as read
    std::uint32_t group;
};

// The longest line read, past which a file is taken for one that never ends
// (a device of NUL bytes, say) and its reading fails: a name or nine numbers
// take far less.
constexpr std::size_t view_line_limit = std::size_t{1} << 20;

// How many skipped lines are noted by number; the rest are only counted.
constexpr std::size_t view_noted_lines = 10;

struct view_model {
    std::vector<view_group> groups;  // in the order their names first appear
    std::vector<view_triangle> triangles;  // the finite ones, in file order
    long long triangle_lines;  // lines of nine numbers, finite or not
    long long not_finite;      // of those, left out for an infinity or a NaN
    long long bad_lines;       // lines neither a name nor a triangle
    std::vector<long long> bad_line_numbers;  // the first view_noted_lines of them, from 1
};

enum class view_line { blank, name, triangle, bad };

// What one line is. For a name line *name receives the word; for a triangle
// line xyz receives the nine numbers.
view_line classify_view_line(std::string_view line, std::string_view* name, float* xyz);

// Reads the whole text into *m. False when reading the file failed part way.
bool read_triangle_text(view_model* m, line_reader* in);
