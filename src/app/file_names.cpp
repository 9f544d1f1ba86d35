/*
 * Derives a run's three file names from its arguments.
 */
#include "app/file_names.h"

#include "app/add_ext.h"
#include "text/own_name.h"

run_files name_files(int argc, char** argv)
{
    run_files f{argv[1], argv[1], argc > 2 ? argv[2] : argv[1], false};
    // Taken before add_ext runs, which would turn "out/" into "out/.raw" and hide the folder
    // ending.
    f.triangles_name_is_folder = argc > 2 && own_name_start(f.triangles) == f.triangles.size() && !f.triangles.empty();
    add_ext(&f.model, "obj", 1);
    add_ext(&f.polygons, "pol", 1);
    add_ext(&f.triangles, "raw", argc > 2 ? 0 : 1);
    return f;
}
