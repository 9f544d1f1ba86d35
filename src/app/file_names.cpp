#include "app/file_names.h"

#include "app/add_ext.h"

run_files name_files(int argc, char** argv)
{
    run_files f{argv[1], argv[1], argc > 2 ? argv[2] : argv[1]};
    add_ext(&f.model, "obj", 1);
    add_ext(&f.polygons, "pol", 1);
    add_ext(&f.triangles, "raw", argc > 2 ? 0 : 1);
    return f;
}
