/*
 * Sorts the arguments after the program name into names and options in one pass, ending at the
 * first unknown option with the names gathered so far kept.
 */
#include "import/import_arguments.h"

bool read_import_arguments(import_arguments* a, int argc, char** argv)
{
    a->names.clear();
    a->problem.clear();
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options || arg.empty() || arg[0] != '-') {
            a->names.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else {
            a->problem = "Unknown option " + arg;
            return false;
        }
    }
    return a->names.size() == 1 || a->names.size() == 2;
}
