// zobrix-view: draws a triangle file (.raw) as an SVG picture. This file
// only drives the run: it names the files, reads, draws and writes, and maps
// failures to messages and exit status. Messages go to standard output, as
// the zobrix command's do.

#include "geometry/float_environment.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "text/command_option.h"
#include "text/dos_text.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "view/picture_file.h"
#include "view/picture_name.h"
#include "view/svg_picture.h"
#include "view/triangle_text.h"
#include "view/view_arguments.h"
#include "view/view_picture.h"
#include "view/view_totals.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace {

void print_usage()
{
    std::printf("Usage:  zobrix-view [--view VIEW] file.raw [picture.svg]\n");
    std::printf("          VIEW: iso (the default), front, back, left, right, top or bottom\n");
    std::printf("          picture defaults to file.svg\n");
}

int run(int argc, char** argv)
{
    const command_option option = only_option(argc, argv);
    if (option == option_version) {
        std::printf("zobrix-view %s\n", zobrix_version());
        return 0;
    }
    if (option == option_help) {
        print_usage();
        std::printf("        zobrix-view --help | --version\n");
        std::printf("Draws a triangle file as one SVG picture. See zobrix-view(1).\n");
        return 0;
    }
    view_arguments args;
    if (!read_view_arguments(&args, argc, argv)) {
        if (!args.problem.empty())
            std::printf("%s\n", args.problem.c_str());
        print_usage();
        return 1;
    }
    const std::string raw_name = args.names[0];
    const std::string picture =
        args.names.size() == 2 ? given_picture_name(args.names[1]) : default_picture_name(raw_name);

    line_reader in;
    if (!reader_open(&in, raw_name.c_str(), dos_text_files)) {
        std::printf("Cannot open triangle file %s: %s\n", raw_name.c_str(), last_file_error().c_str());
        return 1;
    }
    view_model model;
    bool read_whole = read_triangle_text(&model, &in);
    reader_close(&in);
    if (!read_whole) {
        std::printf("Error reading %s\n", raw_name.c_str());
        return 1;
    }
    for (long long line : model.bad_line_numbers)
        std::printf("Line %lld is neither a group name nor nine numbers; skipped.\n", line);
    long long unnoted = model.bad_lines - static_cast<long long>(model.bad_line_numbers.size());
    if (unnoted > 0)
        std::printf("%lld more such line%s skipped.\n", unnoted, unnoted == 1 ? "" : "s");
    if (model.triangle_lines == 0) {
        std::printf("No triangle line in %s; no picture written.\n", raw_name.c_str());
        return 1;
    }

    // The picture would take the triangle file's place: never.
    file_identity raw_id, picture_id;
    if (path_identify(raw_name.c_str(), &raw_id) && path_identify(picture.c_str(), &picture_id) &&
        same_file(&raw_id, &picture_id)) {
        std::printf("Will not write the picture over the triangle file %s\n", picture.c_str());
        return 1;
    }
    if (named_as_triangle_file(picture)) {
        std::printf("Will not write the picture to %s: a triangle file's name\n", picture.c_str());
        return 1;
    }

    view_picture pic;
    build_picture(&pic, &model, view_triangle_limit, args.side);
    std::string label = own_name(raw_name);
    std::string totals = totals_line(&model, &pic, label);

    // The whole picture in memory first: nothing that can fail for want of
    // memory happens once its file is touched.
    std::string svg;
    output out;
    output_to_memory(&out, &svg);
    write_svg(&out, &model, &pic, label, totals);
    output_close(&out);
    switch (write_picture_file(picture, svg)) {
    case picture_write::done:
        break;
    case picture_write::cannot_create: {
        std::string why = last_file_error();
        std::printf("Cannot create picture file %s: %s\n", picture.c_str(), why.c_str());
        return 1;
    }
    case picture_write::failed:
        std::printf("Error writing %s\n", picture.c_str());
        return 1;
    }
    std::printf("%s\nWrote %s\n", totals.c_str(), picture.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The picture's numbers are the same in every environment the program
    // may start in (a -ffast-math link flushes subnormals).
    float_environment caller;
    enter_default_float_environment(&caller);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A picture begun stays unfinished, and the one before stays.
        temp_files_remove_all();
        std::printf("Not enough memory for the picture.\n");
        return 1;
    } catch (const std::length_error&) {
        temp_files_remove_all();
        std::printf("Not enough memory for the picture.\n");
        return 1;
    }
}
