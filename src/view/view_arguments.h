#pragma once

#include "view/view_geometry.h"

#include <string>
#include <vector>

// The command line: the view option and the file names. An argument that
// starts with "-" is an option wherever it stands, until an argument "--",
// after which every argument is a name; "--view NAME" and "--view=NAME"
// choose the view, and the last one given counts; any other option is
// refused. "-" alone is a name (as the picture, standard output). A file
// whose name starts with "-" is reached as "./-name", or after "--".
struct view_arguments {
    view_side side;
    std::vector<std::string> names;  // the triangle file, then the picture when given
    std::string problem;             // what is wrong with them, a line for the user; "" when nothing
};

// False when the arguments cannot be used: an unknown option or view, a
// view missing, or other than one or two names. problem then says why,
// unless there are only too few or too many names (the usage says that).
bool read_view_arguments(view_arguments* a, int argc, char** argv);
