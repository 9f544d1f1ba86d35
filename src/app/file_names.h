#pragma once

#include <string>

// The three files of a run, all named from the command line: the model
// (first argument, ".obj" forced), the polygon file (first argument, ".pol"
// forced: the triangle stage reads it back from there) and the triangle file
// (second argument with ".raw" added when it has no extension, or else the
// first argument with ".raw" forced).
struct run_files {
    std::string model;
    std::string polygons;
    std::string triangles;
};

// argc >= 2.
run_files name_files(int argc, char** argv);
