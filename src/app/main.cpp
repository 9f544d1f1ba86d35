// zobrix: turns a polygon model (.obj) into a list of triangles (.raw),
// through a polygon file (.pol). The run lives in run.cpp; this is only
// where the process starts and ends.

#include "app/run.h"
#include "platform/temp_files.h"

int main(int argc, char** argv)
{
    // A file size limit is told as "Error writing ...", as a full disk is.
    file_size_limit_fails_writes();
    return run_zobrix(argc, argv);
}
