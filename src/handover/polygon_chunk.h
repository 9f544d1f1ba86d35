#pragma once

#include "geometry/vector.h"
#include "text/corner_text.h"

#include <string_view>
#include <vector>

// What the conversion stage hands the triangle stage in memory, in place of
// the polygon file it has just written: the file's items a chunk at a time,
// so that memory stays bounded whatever the model's size. The corners are
// vertex indexes into a table of the values (and texts) that the polygon
// file's "%f" text reads back as, so both roads give the same triangles.
struct polygon_chunk {
    // Per name line: -1 - its index in names; per polygon line: the corner
    // count, then the corners' vertex indexes.
    std::vector<int> items;
    std::vector<std::string_view> names;
};

struct polygon_vertices {
    const Vector* point;       // each vertex as its text reads back
    const corner_table* text;  // and the text of that value
};
