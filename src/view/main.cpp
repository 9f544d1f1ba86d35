// zobrix-view: draws a triangle file (.raw) as an SVG picture. This file
// only drives the run: it names the files, reads, draws and writes, and maps
// failures to messages and exit status. The summary goes to standard
// output, errors to standard error; when the picture itself goes to
// standard output, the summary goes to standard error too.

#include "geometry/float_environment.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "text/command_option.h"
#include "text/dos_text.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/text_start.h"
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

void print_usage(std::FILE* to)
{
    std::fprintf(to, "Usage:  zobrix-view [--view VIEW] file.raw [picture.svg]\n");
    std::fprintf(to, "          VIEW: iso (the default), front, back, left, right, top or bottom\n");
    std::fprintf(to, "          picture defaults to file.svg\n");
}

int fail(const char* format, const std::string& name)
{
    std::fprintf(stderr, format, name.c_str());
    return 1;
}

// *raw_named: the triangle file, once the arguments name it, for a message
// the caller prints.
int run(int argc, char** argv, std::string* raw_named)
{
    const command_option option = only_option(argc, argv);
    if (option == option_version) {
        std::printf("zobrix-view %s\n", zobrix_version());
        return 0;
    }
    if (option == option_help) {
        print_usage(stdout);
        std::printf("        zobrix-view --help | --version\n");
        std::printf("Draws a triangle file as one SVG picture. See zobrix-view(1).\n");
        return 0;
    }
    view_arguments args;
    if (!read_view_arguments(&args, argc, argv)) {
        if (!args.problem.empty())
            std::fprintf(stderr, "%s\n", args.problem.c_str());
        print_usage(stderr);
        return 1;
    }
    const std::string raw_name = args.names[0];
    *raw_named = raw_name;
    const std::string picture =
        args.names.size() == 2 ? given_picture_name(args.names[1]) : default_picture_name(raw_name);
    const bool to_stdout = is_standard_output(picture);
    std::FILE* const summary = to_stdout ? stderr : stdout;

    line_reader in;
    if (!reader_open(&in, raw_name.c_str(), dos_text_files)) {
        std::string why = last_file_error();
        std::fprintf(stderr, "Cannot open triangle file %s: %s\n", raw_name.c_str(), why.c_str());
        return 1;
    }
    if (!file_starts_as_text(raw_name.c_str(), dos_text_files)) {
        reader_close(&in);
        return fail("Cannot read triangle file %s: not a text triangle file\n", raw_name);
    }
    view_model model;
    in.line_limit = view_line_limit;
    bool read_whole = read_triangle_text(&model, &in);
    reader_close(&in);
    // A line that never ends after a NUL byte is no text (a device of NUL bytes).
    if (in.too_long && in.cut)
        return fail("Cannot read triangle file %s: not a text triangle file\n", raw_name);
    if (in.too_long) {
        const std::string format =
            "Error reading %s: a line of more than " + std::to_string(view_line_limit >> 20) + " MiB\n";
        return fail(format.c_str(), raw_name);
    }
    if (!read_whole)
        return fail("Error reading %s\n", raw_name);
    for (long long line : model.bad_line_numbers)
        std::fprintf(summary, "Line %lld is neither a group name nor nine numbers; skipped.\n", line);
    long long unnoted = model.bad_lines - static_cast<long long>(model.bad_line_numbers.size());
    if (unnoted > 0)
        std::fprintf(summary, "%lld more such line%s skipped.\n", unnoted, unnoted == 1 ? "" : "s");
    if (model.triangle_lines == 0)
        return fail("No triangle line in %s; no picture written.\n", raw_name);

    // The picture would take the triangle file's place: never.
    file_identity raw_id, picture_id;
    if (!to_stdout && path_identify(raw_name.c_str(), &raw_id) && path_identify(picture.c_str(), &picture_id) &&
        same_file(&raw_id, &picture_id))
        return fail("Will not write the picture over the triangle file %s\n", picture);
    if (named_as_triangle_file(picture))
        return fail("Will not write the picture to %s: a triangle file's name\n", picture);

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
    const std::string written = to_stdout ? std::string("standard output") : picture;
    switch (write_picture_file(picture, svg)) {
    case picture_write::done:
        break;
    case picture_write::cannot_create: {
        std::string why = last_file_error();
        std::fprintf(stderr, "Cannot create picture file %s: %s\n", picture.c_str(), why.c_str());
        return 1;
    }
    case picture_write::failed:
        return fail("Error writing %s\n", written);
    }
    const std::string wrote = to_stdout ? std::string("the picture to standard output") : picture;
    std::fprintf(summary, "%s\nWrote %s\n", totals.c_str(), wrote.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The picture's numbers are the same in every environment the program
    // may start in (a -ffast-math link flushes subnormals).
    float_environment caller;
    enter_default_float_environment(&caller);
    // A file size limit is told as "Error writing ...", as a full disk is.
    file_size_limit_fails_writes();
    std::string raw_name;
    try {
        return run(argc, argv, &raw_name);
    } catch (const std::bad_alloc&) {
        // A picture begun stays unfinished, and the one before stays.
        temp_files_remove_all();
    } catch (const std::length_error&) {
        temp_files_remove_all();
    }
    if (raw_name.empty())
        std::fprintf(stderr, "Not enough memory for the picture.\n");
    else
        std::fprintf(stderr, "Not enough memory for the picture of %s.\n", raw_name.c_str());
    return 1;
}
