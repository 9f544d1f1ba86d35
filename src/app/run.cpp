#include "app/run.h"

#include "app/face_notes.h"
#include "app/name_notes.h"
#include "app/pipeline.h"
#include "app/thread_count.h"
#include "convert/model_file.h"
#include "geometry/float_environment.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/replacing_file.h"
#include "platform/files.h"
#include "text/command_option.h"
#include "text/dos_text.h"
#include "text/own_name.h"
#include "triangle/triangle_stage.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// Every fatal message names one file.
int fail(std::FILE* con, const char* format, const std::string& name)
{
    std::fprintf(con, format, name.c_str());
    return 1;
}

// The same, for a file the system would not open: its reason goes to the
// notes (standard error), since the console text is fixed. Called before
// anything else that may fail.
int fail_open(std::FILE* con, std::FILE* notes, const char* format, const std::string& name)
{
    const std::string why = last_file_error();
    fail(con, format, name);
    std::fflush(con);
    std::fprintf(notes, "%s: %s\n", name.c_str(), why.c_str());
    return 1;
}

// What the run is doing, so that a failure that can strike anywhere (no
// memory left) is told as what could not be done: "read cube.obj".
struct run_step {
    const char* verb;
    const std::string* file;  // null before the files are named
};

// A whole output of a run that failed: a file it would replace stays as it
// was, and where there was none it is left as a run always left it (the
// empty polygon file after "Insufficient memory for vertices.", the polygon
// file when the triangle stage cannot start).
void leave_as_found(output* o)
{
    if (output_replaces_a_file(o))
        output_discard(o);
    else
        output_place(o);
}

// The conversion stage's part of the run: plans the conversion of the model
// text and writes the polygon file, closed aside on success (status 0).
int run_conversion(const run_files* files, const char* arg, const model_text* text, conversion* c,
                   written_file* written, pipeline* p, int threads, output* out, std::FILE* con,
                   std::FILE* notes)
{
    if (!output_open(out, files->polygons.c_str(), dos_text_files))
        return fail_open(con, notes, "Cannot open output file %s!\n", files->polygons);
    try {
        bool planned = plan_conversion(c, con, text->data, text->size, arg, files->polygons.c_str(),
                                       pipeline_piece_bytes(text->size, threads));
        if (c->scan.group_list.empty() && c->scan.face_lines > 0)
            note_faces_without_group(notes, files->model, c->scan.face_lines);
        if (!planned) {
            if (output_close_aside(out))
                leave_as_found(out);
            else
                output_discard(out);
            std::fprintf(con, "Insufficient memory for vertices.\n");
            std::fflush(con);
            note_vertex_count(notes, files->model, c->scan.vertex_lines);
            return 1;
        }
        pipeline_start(p, c, threads, kept_budget);
        pipeline_write_polygons(p, out, con);
        if (p->short_faces > 0)
            note_short_faces(notes, files->model, p->short_faces);
        output_flush(out);
        note_written_file(written, out->fd);
    } catch (...) {
        output_discard(out);
        throw;
    }
    if (!output_close_aside(out)) {
        output_discard(out);
        return fail(con, "Error writing %s\n", files->polygons);
    }
    return 0;
}

// Everything a run holds that a failure on the way must find intact: the
// names the message tells, the conversion the workers read until the
// pipeline stops, and the files written aside until they take their places.
struct run_state {
    run_files files;
    run_step step;
    model_text text;
    conversion c;
    written_file written;
    pipeline p;
    output polygons;
    output triangles;
    bool polygons_aside;  // the polygon file is whole, waiting for its place
};

int run_whole(int argc, char** argv, run_state* r, std::FILE* con, std::FILE* notes)
{
    r->files = name_files(argc, argv);
    note_name_cut(notes, argv[1], &r->files);
    r->step = run_step{"read", &r->files.model};
    switch (read_model_file(&r->text, r->files.model.c_str(), dos_text_files)) {
    case model_read::done:
        break;
    case model_read::cannot_open:
        return fail_open(con, notes, "Cannot open input file %s!\n", r->files.model);
    case model_read::failed:
        return fail(con, "Error reading %s\n", r->files.model);
    case model_read::endless:
        // Told as a read that failed, since the console text is fixed; why,
        // beside it.
        fail(con, "Error reading %s\n", r->files.model);
        std::fflush(con);
        std::fprintf(notes, "%s: not a plain file, and more than %zu MiB without a line end: taken for a file "
                            "that never ends\n",
                     r->files.model.c_str(), endless_line_bytes >> 20);
        return 1;
    case model_read::no_memory:
        throw std::bad_alloc();
    }
    // The model is never written over, through a link of either kind: the
    // run would end well, and the model would be lost.
    if (same_target(r->files.polygons, r->files.model))
        return fail(con, "Cannot open output file %s: it is the model file!\n", r->files.polygons);
    if (same_target(r->files.triangles, r->files.model))
        return fail(con, "Unable to open output file '%s': it is the model file\n", r->files.triangles);
    // The model text stays in memory to the end: the triangle stage's
    // polygons are made again from it, a piece at a time.
    const int threads = thread_count(r->text.size);
    // Standard error, since the console text is fixed.
    std::fputs(thread_setting_complaint().c_str(), notes);
    r->step = run_step{"write", &r->files.polygons};
    int status = run_conversion(&r->files, argv[1], &r->text, &r->c, &r->written, &r->p, threads,
                                &r->polygons, con, notes);
    if (status != 0)
        return status;
    r->polygons_aside = true;
    r->step.file = &r->files.triangles;
    status = run_triangle_stage(&r->files, output_written_name(&r->polygons), &r->p, &r->written,
                                &r->triangles, con, notes);
    if (status != 0)
        return status;
    // Both files take their places together, as one step, at the end of a
    // complete run; the reason a rename failed, and what was put back, go to
    // standard error, since the console text is fixed.
    r->polygons_aside = false;
    // Asked to stop while the triangles were read back from the file: the
    // earlier files stay.
    if (r->p.stop && r->p.stop->load()) {
        output_discard(&r->polygons);
        output_discard(&r->triangles);
        return 1;
    }
    output* outs[] = {&r->polygons, &r->triangles};
    placing_result placed;
    if (!output_place_all(outs, 2, true, nullptr, &placed)) {
        fail(con, "Error writing %s\n", placed.failed);
        std::fflush(con);
        std::fprintf(notes, "%s: %s\n", placed.failed.c_str(), placed.reason.c_str());
        if (!placed.note.empty())
            std::fprintf(notes, "%s\n", placed.note.c_str());
        return 1;
    }
    return 0;
}

// The message for a failure that escaped the run.
void tell_failure(std::FILE* con, const run_step* step, const char* what, const char* detail)
{
    std::fprintf(con, "%s %s%s%s%s%s\n", what, step->verb, step->file ? " " : "",
                 step->file ? step->file->c_str() : "", detail ? ": " : "", detail ? detail : "");
}

}  // namespace

int run_triangle_stage(const run_files* files, const char* polygons_written, pipeline* p,
                       const written_file* written, output* out, std::FILE* con, std::FILE* notes)
{
    // Progress numbers are flushed one by one only where someone watches them.
    const bool terminal = con == stdout && stdout_is_terminal();
    line_reader in;
    if (!reader_open(&in, polygons_written, dos_text_files))
        return fail_open(con, notes, "Unable to open input file '%s'\n", files->polygons);
    // Writing the triangles over the polygon file would empty it before a
    // line of it is read, and the run would end as if there were no polygons.
    if (same_target(files->triangles, files->polygons)) {
        reader_close(&in);
        return fail(con, "Unable to open output file '%s': it is the polygon file\n", files->triangles);
    }
    if (files->triangles_name_is_folder) {
        reader_close(&in);
        fail(con, "Unable to open output file '%s'\n", files->triangles);
        std::fflush(con);
        const std::string folder = files->triangles.substr(0, own_name_start(files->triangles));
        std::string stem = files->polygons.substr(own_name_start(files->polygons));
        stem.resize(stem.size() - 4);
        std::fprintf(notes, "%s: the name given ends in a folder separator and names no file; "
                             "name the triangle file in that folder (%s%s.raw, say).\n",
                     files->triangles.c_str(), folder.c_str(), stem.c_str());
        return 1;
    }
    try {
        if (!output_open(out, files->triangles.c_str(), dos_text_files)) {
            const std::string why = last_file_error();
            reader_close(&in);
            fail(con, "Unable to open output file '%s'\n", files->triangles);
            std::fflush(con);
            std::fprintf(notes, "%s: %s\n", files->triangles.c_str(), why.c_str());
            return 1;
        }
    } catch (...) {
        reader_close(&in);
        throw;
    }
    std::fprintf(con, "Converting polygons to triangles...\n");

    try {
        if (memory_stands_for_file(written, in.fd, out->fd)) {
            progress prog = start_progress(con, terminal);
            pipeline_write_triangles(p, out, &prog);
        } else {
            // What the workers made ahead from memory is not what the file holds.
            pipeline_stop(p);
            polygon_source source;
            source_from_lines(&source, &in);
            triangulate_polygons(&source, out, con, terminal);
        }
    } catch (...) {
        reader_close(&in);
        output_discard(out);
        throw;
    }

    bool read_failed = in.failed;
    // A close that fails may mean the text read was not all there was.
    if (!reader_close(&in))
        read_failed = true;
    bool closed = output_close_aside(out);
    if (read_failed || !closed)
        output_discard(out);
    if (read_failed)
        return fail(con, "Error reading %s\n", files->polygons);
    if (!closed)
        return fail(con, "Error writing %s\n", files->triangles);
    return 0;
}

namespace {

int run_in_default_environment(int argc, char** argv, std::FILE* con, std::FILE* notes,
                               const std::atomic<bool>* stop)
{
    const command_option option = only_option(argc, argv);
    if (option == option_version) {
        std::fprintf(con, "zobrix %s\n", zobrix_version());
        return 0;
    }
    std::fprintf(con, "ZOBRIX Triangle Translator\n");
    std::fprintf(con, "Polygon models to triangle lists, by the ZOBRIX developers\n");
    if (argc < 2 || option == option_help) {
        std::fprintf(con, "\nUsage:  ZOBRIX filename[.obj] [outfile]\n");
        std::fprintf(con, "          outfile defaults to filename.raw\n");
        if (argc < 2)
            return 1;
        std::fprintf(con, "        ZOBRIX --help | --version\n");
        std::fprintf(con, "A model named --help.obj is reached as ./--help. A standard OBJ file is\n"
                          "brought over by zobrix-import first. See zobrix(1).\n");
        return 0;
    }
    run_state r{};
    r.step = run_step{"start", nullptr};
    r.p.stop = stop;
    int status = 1;
    // Whatever fails on the way (no memory for a buffer, a piece or a
    // thread's work, anywhere) is told here, with status 1, once the
    // workers have ended.
    try {
        status = run_whole(argc, argv, &r, con, notes);
    } catch (const pipeline_stopped&) {
        // The caller asked for it, and knows: nothing to tell, and no file
        // put in place, a polygon file where there was none included.
        pipeline_stop(&r.p);
        if (r.polygons_aside)
            output_discard(&r.polygons);
        r.polygons_aside = false;
    } catch (const std::bad_alloc&) {
        pipeline_stop(&r.p);
        tell_failure(con, &r.step, "Not enough memory to", nullptr);
    } catch (const std::length_error&) {
        pipeline_stop(&r.p);
        tell_failure(con, &r.step, "Not enough memory to", nullptr);
    } catch (const std::exception& e) {
        pipeline_stop(&r.p);
        tell_failure(con, &r.step, "Cannot", e.what());
    }
    pipeline_stop(&r.p);
    // The polygon file written whole for a run that then failed.
    if (r.polygons_aside)
        leave_as_found(&r.polygons);
    free_model_text(&r.text);
    return status;
}

}  // namespace

int run_zobrix_to(int argc, char** argv, std::FILE* con, std::FILE* notes, const std::atomic<bool>* stop)
{
    // The worker threads take the environment from this one.
    float_environment caller;
    enter_default_float_environment(&caller);
    const int status = run_in_default_environment(argc, argv, con, notes, stop);
    leave_default_float_environment(&caller);
    return status;
}

int run_zobrix(int argc, char** argv)
{
    return run_zobrix_to(argc, argv, stdout, stderr);
}
