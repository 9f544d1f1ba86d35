// zobrix: turns a polygon model (.obj) into a list of triangles (.raw),
// through a polygon file (.pol). The run lives in run.cpp; this is only
// where the process starts and ends.

#include "app/run.h"

int main(int argc, char** argv)
{
    return run_zobrix(argc, argv);
}
