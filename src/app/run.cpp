#include "app/run.h"

#include "convert/conversion.h"
#include "convert/model_file.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "platform/files.h"
#include "text/dos_text.h"
#include "triangle/triangle_stage.h"

#include <cstdio>

namespace {

// Every fatal message names one file.
int fail(const char* format, const std::string& name)
{
    std::printf(format, name.c_str());
    return 1;
}

// The conversion stage's part of the run: reads the model, writes the
// polygon file and keeps its polygons in list.
int run_conversion(const run_files* files, const char* arg, polygon_list* list)
{
    model_text text;
    if (!read_model_file(&text, files->model.c_str(), dos_text_files))
        return fail("Cannot open input file %s!\n", files->model);
    output out;
    if (!output_open(&out, files->polygons.c_str(), dos_text_files)) {
        free_model_text(&text);
        return fail("Cannot open output file %s!\n", files->polygons);
    }
    bool converted = convert_model(&out, list, stdout, text.data, text.size, arg, files->polygons.c_str());
    free_model_text(&text);
    if (!converted) {
        output_close(&out);
        std::printf("Insufficient memory for vertices.\n");
        return 1;
    }
    output_flush(&out);
    note_polygon_file(list, out.fd);
    if (!output_close(&out))
        return fail("Error writing %s\n", files->polygons);
    return 0;
}

}  // namespace

int run_triangle_stage(const run_files* files, const polygon_list* known)
{
    line_reader in;
    if (!reader_open(&in, files->polygons.c_str(), dos_text_files))
        return fail("Unable to open input file '%s'\n", files->polygons);
    // Opening the triangle file would empty the polygon file before a line
    // of it is read, and the run would end as if there were no polygons.
    file_identity in_id, out_id;
    if (file_identify(in.fd, &in_id) && path_identify(files->triangles.c_str(), &out_id) &&
        same_file(&in_id, &out_id)) {
        reader_close(&in);
        return fail("Unable to open output file '%s': it is the polygon file\n", files->triangles);
    }
    output out;
    if (!output_open(&out, files->triangles.c_str(), dos_text_files)) {
        reader_close(&in);
        return fail("Unable to open output file '%s'\n", files->triangles);
    }
    std::printf("Converting polygons to triangles...\n");

    polygon_source source;
    if (list_stands_for_file(known, in.fd, out.fd))
        source_from_list(&source, known);
    else
        source_from_lines(&source, &in);
    triangulate_polygons(&source, &out, stdout, stdout_is_terminal());

    bool read_failed = in.failed;
    reader_close(&in);
    bool written = output_close(&out);
    if (read_failed)
        return fail("Error reading %s\n", files->polygons);
    if (!written)
        return fail("Error writing %s\n", files->triangles);
    return 0;
}

int run_zobrix(int argc, char** argv)
{
    std::printf("ZOBRIX Triangle Translator\n");
    std::printf("Polygon models to triangle lists, by the ZOBRIX developers\n");
    if (argc < 2) {
        std::printf("\nUsage:  ZOBRIX filename[.obj] [outfile]\n");
        std::printf("          outfile defaults to filename.raw\n");
        return 1;
    }
    const run_files files = name_files(argc, argv);
    polygon_list list{};
    int status = run_conversion(&files, argv[1], &list);
    if (status != 0)
        return status;
    return run_triangle_stage(&files, &list);
}
