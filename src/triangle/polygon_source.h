#pragma once

#include "handover/polygon_chunk.h"
#include "io/line_reader.h"
#include "text/corner_text.h"
#include "triangle/polygon_line.h"

#include <cstddef>
#include <string_view>

// Where the triangle stage takes its polygons from: the polygon file's lines,
// or the chunks of the very same file that the conversion hands over in
// memory. Both give the same items, in the file's order, so the stage has one
// loop for both.

enum class item_kind {
    name,       // a section's name line
    polygon,    // a polygon to cut
    too_large,  // a polygon of more than max_corners corners, skipped
    too_few,    // a polygon line holding fewer corners than its count, skipped
};

struct polygon_item {
    item_kind kind;
    std::string_view name;   // name: the name
    std::string_view count;  // too_large, too_few: the corner count as shown
    int corners;             // polygon: the corner count
    Vector point[max_corners];
    // Each corner's "%f %f %f " text: a corner stands in several triangles,
    // so it is written once.
    const char* text[max_corners];
    std::size_t size[max_corners];
    char own[max_corners][corner_text_max];
    char count_text[24];
};

struct polygon_source {
    const polygon_chunk* chunk;  // the memory road, or null for the file road
    std::size_t next;            // memory road: the next entry of chunk->items
    polygon_vertices vertices;   // memory road: what the corners index
    line_reader* lines;          // file road
};

void source_from_chunk(polygon_source* s, const polygon_chunk* chunk, polygon_vertices vertices);
void source_from_lines(polygon_source* s, line_reader* lines);

// The next item; false when there is none left.
bool next_item(polygon_source* s, polygon_item* item);
