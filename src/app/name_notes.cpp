#include "app/name_notes.h"

#include "text/own_name.h"

#include <string>

void note_name_cut(std::FILE* err, const char* arg, const run_files* files)
{
    // The model most users would expect: the own name's last extension
    // replaced by ".obj", or ".obj" added.
    const std::string given = arg;
    const std::size_t dot = given.rfind('.');
    const std::string expected =
        (dot != std::string::npos && dot >= own_name_start(given) ? given.substr(0, dot) : given) + ".obj";
    if (expected == files->model)
        return;
    std::fprintf(err, "Note: zobrix reads %s, not %s, and writes %s: a name ends at the first dot of its "
                      "own name.\n",
                 files->model.c_str(), expected.c_str(), files->polygons.c_str());
}
