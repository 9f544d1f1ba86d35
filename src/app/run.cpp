#include "app/run.h"

#include "app/pipeline.h"
#include "app/thread_count.h"
#include "convert/model_file.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "platform/files.h"
#include "text/dos_text.h"
#include "triangle/triangle_stage.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// Every fatal message names one file.
int fail(const char* format, const std::string& name)
{
    std::printf(format, name.c_str());
    return 1;
}

// What the run is doing, so that a failure that can strike anywhere (no
// memory left) is told as what could not be done: "read cube.obj".
struct run_step {
    const char* verb;
    const std::string* file;  // null before the files are named
};

// The conversion stage's part of the run: plans the conversion of the model
// text and writes the polygon file.
int run_conversion(const run_files* files, const char* arg, const model_text* text, conversion* c,
                   written_file* written, pipeline* p, int threads)
{
    output out;
    if (!output_open(&out, files->polygons.c_str(), dos_text_files))
        return fail("Cannot open output file %s!\n", files->polygons);
    try {
        if (!plan_conversion(c, stdout, text->data, text->size, arg, files->polygons.c_str(),
                             piece_bytes(text->size, threads))) {
            output_close(&out);
            std::printf("Insufficient memory for vertices.\n");
            return 1;
        }
        pipeline_start(p, c, threads);
        pipeline_write_polygons(p, &out, stdout);
        output_flush(&out);
        note_written_file(written, out.fd);
    } catch (...) {
        output_close(&out);
        throw;
    }
    if (!output_close(&out))
        return fail("Error writing %s\n", files->polygons);
    return 0;
}

// Everything a run holds that a failure on the way must find intact: the
// names the message tells, and the conversion the workers read until the
// pipeline stops.
struct run_state {
    run_files files;
    run_step step;
    model_text text;
    conversion c;
    written_file written;
    pipeline p;
};

int run_whole(int argc, char** argv, run_state* r)
{
    r->files = name_files(argc, argv);
    r->step = run_step{"read", &r->files.model};
    switch (read_model_file(&r->text, r->files.model.c_str(), dos_text_files)) {
    case model_read::done:
        break;
    case model_read::cannot_open:
        return fail("Cannot open input file %s!\n", r->files.model);
    case model_read::failed:
        return fail("Error reading %s\n", r->files.model);
    case model_read::no_memory:
        throw std::bad_alloc();
    }
    // The model text stays in memory to the end: the triangle stage's
    // polygons are made again from it, a piece at a time.
    const int threads = thread_count(r->text.size);
    r->step = run_step{"write", &r->files.polygons};
    int status = run_conversion(&r->files, argv[1], &r->text, &r->c, &r->written, &r->p, threads);
    if (status != 0)
        return status;
    r->step.file = &r->files.triangles;
    return run_triangle_stage(&r->files, &r->p, &r->written);
}

// The message for a failure that escaped the run.
void tell_failure(const run_step* step, const char* what, const char* detail)
{
    std::printf("%s %s%s%s%s%s\n", what, step->verb, step->file ? " " : "", step->file ? step->file->c_str() : "",
                detail ? ": " : "", detail ? detail : "");
}

}  // namespace

int run_triangle_stage(const run_files* files, pipeline* p, const written_file* written)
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
    try {
        if (!output_open(&out, files->triangles.c_str(), dos_text_files)) {
            reader_close(&in);
            return fail("Unable to open output file '%s'\n", files->triangles);
        }
    } catch (...) {
        reader_close(&in);
        throw;
    }
    std::printf("Converting polygons to triangles...\n");

    try {
        if (memory_stands_for_file(written, in.fd, out.fd)) {
            progress prog = start_progress(stdout, stdout_is_terminal());
            pipeline_write_triangles(p, &out, &prog);
        } else {
            // What the workers made ahead from memory is not what the file holds.
            pipeline_stop(p);
            polygon_source source;
            source_from_lines(&source, &in);
            triangulate_polygons(&source, &out, stdout, stdout_is_terminal());
        }
    } catch (...) {
        reader_close(&in);
        output_close(&out);
        throw;
    }

    bool read_failed = in.failed;
    // A close that fails may mean the text read was not all there was.
    if (!reader_close(&in))
        read_failed = true;
    bool closed = output_close(&out);
    if (read_failed)
        return fail("Error reading %s\n", files->polygons);
    if (!closed)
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
    run_state r{};
    r.step = run_step{"start", nullptr};
    int status = 1;
    // Whatever fails on the way (no memory for a buffer, a piece or a
    // thread's work, anywhere) is told here, with status 1, once the
    // workers have ended.
    try {
        status = run_whole(argc, argv, &r);
    } catch (const std::bad_alloc&) {
        pipeline_stop(&r.p);
        tell_failure(&r.step, "Not enough memory to", nullptr);
    } catch (const std::length_error&) {
        pipeline_stop(&r.p);
        tell_failure(&r.step, "Not enough memory to", nullptr);
    } catch (const std::exception& e) {
        pipeline_stop(&r.p);
        tell_failure(&r.step, "Cannot", e.what());
    }
    pipeline_stop(&r.p);
    free_model_text(&r.text);
    return status;
}
