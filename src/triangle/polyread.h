#pragma once

#include "convert/polygon_list.h"
#include "text/line_reader.h"
#include "text/output.h"

#include <cstdio>

// The triangle stage: reads the polygon file named by the first argument
// (".pol" forced) and writes the triangle file, named by the second argument
// (".raw" added when it has no dot) or else by the first (".raw" forced).
// Returns 0 after a complete run; ends the process with status 1 on a fatal error.
// known, when given, describes the polygon file just written; it is used in
// place of parsing the file only when the file opened is that very file.
int polyread(int argc, char** argv, const polygon_list* known = nullptr);

// Turns every line of the polygon text into the triangle file's lines and
// prints the stage's messages to con. When show_progress is set, progress
// numbers are flushed to con as they come, at most about ten times a second.
void triangulate_lines(output* out, std::FILE* con, line_reader* in, bool show_progress);
