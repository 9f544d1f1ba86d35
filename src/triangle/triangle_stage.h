#pragma once

#include "io/output.h"
#include "triangle/polygon_source.h"

#include <cstdio>

// The triangle stage: cuts every polygon the source gives into triangles and
// writes the triangle file's lines (name lines and triangles) to sink, with
// the stage's messages (skipped polygons, progress) on con. When
// show_progress is set, progress numbers are flushed to con as they come, at
// most about ten times a second. Read and write failures stay in the reader
// and the output, for the caller to report.
void triangulate_polygons(polygon_source* source, output* sink, std::FILE* con, bool show_progress);
