#pragma once

#include "convert/conversion.h"
#include "io/output.h"
#include "triangle/triangle_stage.h"

#include <cstdio>

// Both files made piece by piece on worker threads and written in order by
// the calling thread, with at most a few pieces in flight, so that the bytes
// (files and console alike) are those of one thread and memory stays
// bounded. With one thread no thread is started.

// The polygon file, with the conversion's console text.
void write_polygon_file(const conversion* c, output* out, std::FILE* con, int threads);

// The triangle file from the polygons kept in memory, with the triangle
// stage's console text.
void write_triangle_file(const conversion* c, output* out, progress* prog, int threads);
