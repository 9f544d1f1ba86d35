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
    // The second argument ends in a folder separator ("outdir/"): it names
    // no file, and ".raw" added to it would make a hidden one in that folder.
    bool triangles_name_is_folder;
};

// argc >= 2.
run_files name_files(int argc, char** argv);
