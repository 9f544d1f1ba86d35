#pragma once

#include "geometry/vector.h"

#include <string_view>

// Reads up to three numbers after the first word of a vertex line into x, y
// and z, stopping at the first text that does not read as a number. What the
// line does not supply keeps its value, so vertex carries over from the
// previous vertex line.
void read_vertex_line(Vector* vertex, std::string_view line);
