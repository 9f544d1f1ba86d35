#pragma once

#include "view/triangle_text.h"
#include "view/view_picture.h"

#include <string>
#include <string_view>

// The picture's line of totals, also printed on the console: the file's name,
// its triangles and groups, and whatever was not drawn as it stands, e.g.
//   house.raw: 22 triangles in 5 groups
//   odd.raw: 3 triangles in 1 group; 1 without area, drawn as its edges;
//     1 left out for a number that is not finite; 2 lines skipped
// (one line). Plain text: the writer escapes it.
std::string totals_line(const view_model* m, const view_picture* p, std::string_view file_label);
