#pragma once

#include "app/file_names.h"
#include "app/pipeline.h"
#include "handover/polygon_file.h"

#include <cstdio>

// The whole run of the command: the title, the conversion stage, then the
// triangle stage. Prints every fatal message and returns the exit status.
int run_zobrix(int argc, char** argv);
// The same with the console text to con instead of standard output; the
// caller's floating-point environment is put back at the end.
int run_zobrix_to(int argc, char** argv, std::FILE* con);

// The triangle stage's part of the run: opens the polygon file and the
// triangle file, cuts the polygons (taking them from the pipeline, which
// makes them from the conversion in memory, when the file opened is the one
// written, else from the file itself) and closes both. Returns the exit
// status, after the fatal message when it is 1. The pipeline has written the
// polygon file.
int run_triangle_stage(const run_files* files, pipeline* p, const written_file* written,
                       std::FILE* con = stdout);
