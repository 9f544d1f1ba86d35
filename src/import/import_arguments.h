#pragma once

#include <string>
#include <vector>

// The importer's command line: the model and, when given, the output name.
// An argument that starts with "-" is an option wherever it stands, until an
// argument "--", after which every argument is a name; the importer has no
// option but --help, -h and --version as the only argument, so any other
// such argument is refused, "-" too (the importer reads no standard input
// and writes no standard output). A file whose name starts with "-" is
// reached as "./-name", or after "--".
struct import_arguments {
    std::vector<std::string> names;  // the model, then the output name when given
    std::string problem;             // what is wrong with them, a line for the user; "" when nothing
};

// False when the arguments cannot be used: an unknown option, or other than
// one or two names. problem then says why, unless there are only too few or
// too many names (the usage says that).
bool read_import_arguments(import_arguments* a, int argc, char** argv);
