#pragma once

#include "handover/polygon_list.h"
#include "io/output.h"

#include <cstddef>
#include <cstdio>

// The conversion stage on a model text already in memory: the reading
// announcement, the group listing, the vertex table and the polygon file.
// arg is the first argument as typed, outfile the polygon file's name.
// list receives the polygons as the triangle stage will read them back.
// Returns false, before writing anything, when the model cannot be converted:
// no vertices, or more than the vertex table holds.
bool convert_model(output* out, polygon_list* list, std::FILE* con, const char* text,
                   std::size_t size, const char* arg, const char* outfile);
