#pragma once

#include "app/file_names.h"
#include "app/pipeline.h"
#include "handover/polygon_file.h"
#include "io/output.h"

#include <atomic>
#include <cstdio>

// The whole run of the command: the title, the conversion stage, then the
// triangle stage. Prints every fatal message and returns the exit status.
// The polygon file and the triangle file take their places together at the
// end of a complete run: a run that fails or is cut short leaves the files
// it found as they were.
int run_zobrix(int argc, char** argv);
// The same with the console text to con instead of standard output, and the
// notes beside it (the reasons the system gave, what was put back) to notes
// instead of standard error; the caller's floating-point environment is put
// back at the end. When *stop is set, from another thread, the run ends
// before the next piece is written, status 1, telling nothing, every earlier
// file as it was.
int run_zobrix_to(int argc, char** argv, std::FILE* con, std::FILE* notes,
                  const std::atomic<bool>* stop = nullptr);

// The triangle stage's part of the run: reads the polygon file from the name
// it was written under (polygons_written), opens the triangle file as *out,
// cuts the polygons (taking them from the pipeline, which makes them from
// the conversion in memory, when the file opened is the one written, else
// from the file itself) and closes it aside for output_place. Returns the
// exit status, after the fatal message when it is 1; the triangle file is
// then discarded. The pipeline has written the polygon file.
int run_triangle_stage(const run_files* files, const char* polygons_written, pipeline* p,
                       const written_file* written, output* out, std::FILE* con = stdout,
                       std::FILE* notes = stderr);
