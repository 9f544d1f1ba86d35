/*
 * Runs a whole triangulation: opens the model and the output, plans the model in a first reading,
 * rewrites it chunk by chunk in a second, and finishes the output as text or glTF. The calling
 * thread does the reading, the writing and the messages; workers only rewrite chunks. The two
 * sides meet in a ring of slots, handed over under the pool's lock, and chunks are written in the
 * model's order whichever is finished first. A failure or a stop discards the output and gives
 * status 1.
 */
#include "triangulate/triangulate_run.h"

#include "app/thread_count.h"
#include "geometry/float_environment.h"
#include "io/output.h"
#include "io/replacing_file.h"
#include "text/decimal_text.h"
#include "text/obj_statement.h"
#include "text/own_name.h"
#include "triangulate/face_rewrite.h"
#include "triangulate/gltf_write.h"
#include "triangulate/material_library.h"
#include "triangulate/mesh_build.h"
#include "triangulate/model_plan.h"
#include "triangulate/model_source.h"
#include "triangulate/text_hash.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

void say(std::FILE* con, const char* format, ...)
{
    // A null stream is allowed and means silence, so no caller has to test for it.
    if (!con)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(con, format, args);
    va_end(args);
}

// A chunk on its way: read by the calling thread, rewritten by a worker,
// written by the calling thread.
enum class slot_state { free, read, done };

// A slot has one owner at a time: the calling thread fills text, one worker rewrites it, and the
// calling thread has it back once the state is done. The other fields are therefore used without
// the lock; the hand-over itself goes through it.
struct chunk_slot {
    slot_state state = slot_state::free;
    std::vector<char> text;
    std::string out;
    rewrite_report report;
    mesh_piece mesh;  // for a mesh, in place of out
    std::exception_ptr failure;
    bool changed = false;  // its bytes are not those the first reading read
};

// The calling thread reads at most slots.size() chunks ahead of the one being written, and workers
// take only chunks already read. With 8 slots, chunk 11 goes into slot 3, and only after chunk 3
// has been written.
struct rewrite_pool {
    const model_plan* plan;
    face_rule rule;
    bool only_cut;
    // May be null, for a run that nobody can stop.
    const std::atomic<bool>* stop;
    mesh_build* mesh;                // null: the text is written
    std::vector<chunk_slot> slots;   // chunk k is in slots[k % slots.size()]
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wanted;  // a chunk was read, or the end
    std::condition_variable made;    // a chunk was rewritten
    std::size_t next_rewrite;        // the next chunk a worker takes
    std::size_t chunks_read;
    bool stopping;
};

void rewrite_slot(rewrite_pool* pool, std::size_t k, rewrite_scratch* scratch)
{
    chunk_slot& s = pool->slots[k % pool->slots.size()];
    const text_chunk& chunk = pool->plan->chunks[k];
    // The sum is taken here and not where the chunk is read, so that workers share this cost too.
    // A chunk that differs is not rewritten at all, since the plan's vertices and counts hold only
    // for the bytes first read.
    s.changed = hash_of(s.text.data(), chunk.bytes) != chunk.sum;
    if (s.changed)
        return;
    try {
        s.out.clear();
        rewrite_chunk(pool->plan, &pool->plan->chunks[k], s.text.data(), pool->rule, pool->only_cut, &s.out,
                      &s.report, scratch, pool->stop, pool->mesh ? &s.mesh : nullptr);
    } catch (...) {
        // An exception that left a worker's thread would end the program. It is kept in the slot,
        // and the calling thread throws it again when the chunk's turn to be written comes.
        s.failure = std::current_exception();
    }
}

// A worker cuts in the default floating-point environment: a new thread
// starts with its creator's, which may be a caller's own.
void rewrite_chunks(rewrite_pool* pool)
{
    float_environment creator;
    enter_default_float_environment(&creator);
    // One scratch for each worker, used again from chunk to chunk and never shared.
    rewrite_scratch scratch;
    std::unique_lock<std::mutex> held(pool->lock);
    for (;;) {
        // The condition is tested again after each wake, as another worker may have taken the
        // chunk. Stopping is looked at first, so chunks read but not begun are dropped.
        pool->wanted.wait(held, [pool] { return pool->stopping || pool->next_rewrite < pool->chunks_read; });
        if (pool->stopping)
            break;
        // The number is taken under the lock, so no two workers get the same chunk; the rewriting
        // then runs without it, or the workers would go one after another.
        const std::size_t k = pool->next_rewrite++;
        held.unlock();
        rewrite_slot(pool, k, &scratch);
        held.lock();
        // Set even when the chunk had changed or its rewriting threw: the calling thread waits for
        // this state and would otherwise wait for ever.
        pool->slots[k % pool->slots.size()].state = slot_state::done;
        pool->made.notify_all();
    }
    held.unlock();
    leave_default_float_environment(&creator);
}

void start_pool(rewrite_pool* pool, int threads)
{
    // Two slots a thread, so that workers have chunks to go on with while finished ones wait their
    // turn: 4 threads get 8 slots. A single thread gets one slot and starts no worker. The slots
    // are made before any worker starts and never resized after, as workers hold references into
    // them.
    pool->slots = std::vector<chunk_slot>(threads > 1 ? 2 * static_cast<std::size_t>(threads) : 1);
    pool->next_rewrite = 0;
    pool->chunks_read = 0;
    pool->stopping = false;
    for (int t = 0; t < threads && threads > 1; ++t) {
        try {
            pool->workers.emplace_back(rewrite_chunks, pool);
        } catch (const std::system_error&) {
            break;  // those that started do the work, or the calling thread
        }
    }
}

// A worker finishes the chunk it holds before it sees the end, so this can take as long as one
// chunk. It has to run before the pool goes away, since destroying a thread not yet joined ends
// the program. With no workers it does nothing harmful.
void stop_pool(rewrite_pool* pool)
{
    {
        // Without the lock, a worker that has just tested the condition but does not sleep yet
        // could miss the notification, and the join would never return.
        std::lock_guard<std::mutex> held(pool->lock);
        pool->stopping = true;
    }
    pool->wanted.notify_all();
    for (std::thread& w : pool->workers)
        w.join();
    pool->workers.clear();
}

// Reads exactly n bytes; false when the model ends before them or the
// reading fails.
bool read_exactly(model_source* src, char* buf, std::size_t n)
{
    while (n > 0) {
        // A read may give fewer bytes than asked for, so the loop asks again for the rest.
        long long got = source_read(src, buf, n);
        if (got <= 0)
            return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Why a second reading failed.
enum class pass_failure { none, reading, changed, stopped };

bool stop_asked(const std::atomic<bool>* stop)
{
    // Relaxed order is enough: no other data is passed along with the flag, and seeing it late
    // only delays the stop.
    return stop && stop->load(std::memory_order_relaxed);
}

// The second reading: every chunk read, rewritten and written in order.
pass_failure rewrite_model(rewrite_pool* pool, model_source* src, output* out, rewrite_report* total)
{
    const std::vector<text_chunk>& chunks = pool->plan->chunks;
    const std::size_t ahead = pool->slots.size();
    rewrite_scratch scratch;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        if (stop_asked(pool->stop))
            return pass_failure::stopped;
        // Reads ahead as far as the slots allow. With 8 slots and k = 3, chunks up to 10 are read;
        // chunk 10 takes slot 2, whose chunk 2 has been written. No other thread changes
        // chunks_read, so this thread may look at it without the lock.
        while (pool->chunks_read < chunks.size() && pool->chunks_read < k + ahead) {
            const std::size_t r = pool->chunks_read;
            chunk_slot& s = pool->slots[r % ahead];
            // Reserved first, so that a large chunk takes its own size, not
            // the doubled size a growing vector would take.
            s.text.reserve(chunks[r].bytes);
            s.text.resize(chunks[r].bytes);
            if (!read_exactly(src, s.text.data(), chunks[r].bytes))
                return pass_failure::changed;
            {
                // The text is whole before the count goes up under the lock, so a worker that sees
                // the new count also sees all the bytes.
                std::lock_guard<std::mutex> held(pool->lock);
                s.state = slot_state::read;
                ++pool->chunks_read;
            }
            pool->wanted.notify_one();
        }
        chunk_slot& s = pool->slots[k % ahead];
        // With one thread, or when no worker could be started, the chunk is rewritten here at its
        // turn.
        if (pool->workers.empty()) {
            rewrite_slot(pool, k, &scratch);
        } else {
            std::unique_lock<std::mutex> held(pool->lock);
            pool->made.wait(held, [&s] { return s.state == slot_state::done; });
        }
        // This must come before the write: a changed chunk was never rewritten, so out still holds
        // what the slot's earlier chunk left there.
        if (s.changed)
            return pass_failure::changed;
        if (s.failure)
            std::rethrow_exception(s.failure);
        // A face of the chunk may have been cut part way for the stop.
        if (stop_asked(pool->stop))
            return pass_failure::stopped;
        if (pool->mesh)
            mesh_add(pool->mesh, &s.mesh);
        else
            output_write_block(out, s.out.data(), s.out.size());
        add_report(total, &s.report);
        s.state = slot_state::free;
    }
    // Text added since the first reading is a change too.
    char extra;
    // The chunks add up to all the bytes of the first reading, so an unchanged model gives 0 here.
    long long more = source_read(src, &extra, 1);
    if (more < 0)
        return pass_failure::reading;
    return more == 0 ? pass_failure::none : pass_failure::changed;
}

// Opens the model, or the name with ".obj" when nothing stands under a
// name with no dot of its own. False when neither opens, *model then the
// name of the file that stood there (if any) and *why the system's reason.
bool open_model(model_source* src, std::string* model, std::string* why)
{
    if (source_open(src, *model))
        return true;
    *why = last_file_error();
    file_identity id;
    // Only a dot from own_name_start on counts, so one earlier in the path does not keep ".obj"
    // from being tried. A plain "cube" goes on to "cube.obj", while "cube.txt" fails at once with
    // its own reason. So does a name under which something stands that cannot be opened.
    if (model->find('.', own_name_start(*model)) != std::string::npos || path_identify(model->c_str(), &id))
        return false;
    std::string with_ext = *model + ".obj";
    if (source_open(src, with_ext)) {
        *model = with_ext;
        return true;
    }
    const std::string ext_why = last_file_error();
    // When the longer name stands there but does not open, the message is about that file; when
    // neither stands, the first name and its reason are kept.
    if (path_identify(with_ext.c_str(), &id)) {
        *model = with_ext;
        *why = ext_why;
    }
    return false;
}

std::string lines_text(const std::vector<unsigned long long>& lines, unsigned long long count)
{
    std::string s = count == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i)
        s += std::string(i > 0 ? ", " : "") + decimal(lines[i]).text;
    if (count > lines.size())
        s += std::string(" and ") + decimal(count - lines.size()).text + " more";
    return s;
}

void tell_summary(std::FILE* con, const rewrite_report* r, bool only_cut)
{
    for (const face_problem& p : r->problems)
        say(con, "Line %s: %s\n", decimal(p.line).text, p.text.c_str());
    // The count can be larger than the list kept, so the rest is told as a number: 25 counted with
    // 10 kept leaves 15.
    if (r->problem_count > r->problems.size())
        say(con, "%s like these.\n",
            counted(r->problem_count - r->problems.size(), "more face", "more faces").c_str());
    if (r->cut_faces == 0)
        say(con, "No face of four or more corners to cut.\n");
    else
        say(con, "Cut %s of four or more corners into %s.\n",
            counted(r->cut_faces, "face", "faces").c_str(), counted(r->triangles, "triangle", "triangles").c_str());
    // The three reasons are added up for the sentence and then named one by one; the line told is
    // the first for any of them.
    const unsigned long long replaced = r->folded + r->left_over + r->too_large;
    if (replaced > 0) {
        std::string why;
        add_counted(&why, r->folded, "folded", "folded");
        add_counted(&why, r->left_over, "left corners over", "left corners over");
        add_counted(&why, r->too_large, "had more than 17 corners", "had more than 17 corners");
        say(con, "The rules' cut of %s gave way to the robust cut: %s (the first on line %s).\n",
            counted(replaced, "face", "faces").c_str(), why.c_str(), decimal(r->first_replaced).text);
    }
    if (r->not_valid > 0)
        say(con, "%s no rule could cut validly, not being simple in %s plane (the first on line %s).\n",
            counted(r->not_valid, "face", "faces").c_str(), r->not_valid == 1 ? "its" : "their",
            decimal(r->first_not_valid).text);
    if (r->leftover_faces > 0)
        say(con, "%s could not be cut to the end: %s left over %s (%s).\n",
            counted(r->leftover_faces, "face", "faces").c_str(),
            counted(r->leftover_corners, "corner", "corners").c_str(),
            only_cut ? "were left out" : "were written as fans from the first of them",
            lines_text(r->leftover_lines, r->leftover_faces).c_str());
    if (r->flat_triangles > 0)
        say(con, "%s written %s no area, %s corners being on one line (the first on line %s).\n",
            counted(r->flat_triangles, "triangle", "triangles").c_str(), r->flat_triangles == 1 ? "has" : "have",
            r->flat_triangles == 1 ? "its" : "their", decimal(r->first_flat).text);
}

// What --strict refuses, as the summary told it; empty when nothing. A
// mesh leaves out what text copies.
std::string strict_faults(const rewrite_report* r, bool mesh)
{
    // The caller takes an empty text as a pass, so a count of 0 must add nothing to it.
    std::string what;
    if (mesh)
        add_counted(&what, r->problem_count + r->short_faces, "face left out", "faces left out");
    else
        add_counted(&what, r->problem_count, "face copied as it was", "faces copied as they were");
    add_counted(&what, r->leftover_faces, "face left over", "faces left over");
    // Of the reasons for which a rules' cut gives way, only folding is refused; left_over and
    // too_large appear in the summary but do not fail the run.
    add_counted(&what, r->folded, "face folded", "faces folded");
    add_counted(&what, r->not_valid, "face not simple in its plane", "faces not simple in their plane");
    add_counted(&what, r->flat_triangles, "triangle of no area", "triangles of no area");
    return what;
}

// A size as the limits are set: in GiB or MiB where it is a whole number of them.
std::string size_text(unsigned long long bytes)
{
    // The largest unit that divides the size is taken: 4ull << 30 reads "4 GiB", and 1536 MiB
    // stays "1536 MiB", not being whole in GiB. Zero divides by everything, so it is kept out of
    // both tests and told in bytes.
    if (bytes > 0 && bytes % (1ull << 30) == 0)
        return std::string(decimal(bytes >> 30).text) + " GiB";
    if (bytes > 0 && bytes % (1ull << 20) == 0)
        return std::string(decimal(bytes >> 20).text) + " MiB";
    return counted(bytes, "byte", "bytes");
}

// Why the first reading stopped short.
void tell_plan_fault(std::FILE* err, plan_fault fault, const std::string& model, const model_plan* plan)
{
    switch (fault) {
    case plan_fault::none:
        break;
    case plan_fault::reading:
        say(err, "Error reading %s\n", model.c_str());
        break;
    case plan_fault::changed:
        say(err, "Error reading %s: the file changed while it was read.\n", model.c_str());
        break;
    case plan_fault::too_large:
        // The limits come from source_seam and not from the constants, so the message names the
        // limit that was really in force.
        say(err, "Error reading %s: not a plain file, and more than the %s such a model may hold.\n",
            model.c_str(), size_text(source_seam.kept_limit).c_str());
        break;
    case plan_fault::not_text:
        say(err, "Will not read %s: not a text OBJ file\n", model.c_str());
        break;
    case plan_fault::long_statement:
        say(err, "Error reading %s: the statement on line %s is longer than %s.\n", model.c_str(),
            decimal(plan->long_line).text, size_text(source_seam.statement_limit).c_str());
        break;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What only a mesh has to tell: what it left out and what it could not
// find.
void tell_mesh(std::FILE* con, const rewrite_report* r, const mesh_build* m, const material_reading* materials)
{
    if (r->short_faces > 0)
        say(con, "Left out %s of fewer than three corners (the first on line %s).\n",
            counted(r->short_faces, "face", "faces").c_str(), decimal(r->first_short).text);
    if (r->not_faces > 0)
        say(con, "Left out %s: a glTF mesh here holds triangles only (the first on line %s).\n",
            counted(r->not_faces, "line or point statement", "line and point statements").c_str(),
            decimal(r->first_not_face).text);
    // The order must be that of the report's without and first_without: 0 is texture coordinates,
    // 1 normals, 2 colours.
    const char* what[3] = {"texture coordinates", "normals", "colours"};
    for (int k = 0; k < 3; ++k)
        if (r->without[k] > 0)
            say(con, "%s written without %s, not every corner having one that can be used (the first on line %s).\n",
                counted(r->without[k], "triangle", "triangles").c_str(), what[k], decimal(r->first_without[k]).text);
    for (const std::string& unread : materials->unread)
        say(con, "Material library %s; its materials are written as the default.\n", unread.c_str());
    std::string missing;
    unsigned long long count = 0;
    for (const std::string& name : m->materials) {
        if (material_named(materials, name))
            continue;
        // Each missing name is counted, but only the first lines_shown are spelt out; the others
        // end up in the "more" below.
        if (count++ < lines_shown)
            missing += (missing.empty() ? "" : ", ") + shown_word(name);
    }
    if (count > lines_shown)
        missing += std::string(" and ") + decimal(count - lines_shown).text + " more";
    if (count > 0)
        say(con, "No material library read defines %s %s; %s written as the default.\n",
            count == 1 ? "material" : "materials", missing.c_str(), count == 1 ? "it is" : "they are");
    unsigned long long vertices = 0;
    for (const mesh_primitive& p : m->primitives)
        vertices += p.vertices.count;
    say(con, "The glTF holds %s in %s of %s, with %s.\n", counted(m->triangles, "triangle", "triangles").c_str(),
        counted(m->primitives.size(), "primitive", "primitives").c_str(),
        counted(m->nodes.size(), "node", "nodes").c_str(), counted(vertices, "vertex", "vertices").c_str());
}

// Both readings, in the default floating-point environment, into the
// output, which is left to the caller to close or discard; with gltf (not
// null), the triangles gathered into a mesh and written there as glTF. The
// status.
int run_passes(const triangulate_request* req, std::FILE* con, std::FILE* err, model_source* src,
               const std::string& model, output* out, rewrite_report* total, const gltf_target* gltf)
{
    model_plan plan;
    // The thread count is settled before the plan, because the chunk size depends on it and the
    // plan fixes where the chunks begin.
    const int threads = thread_count(static_cast<std::size_t>(src->id.size));
    const plan_fault fault =
        plan_model(&plan, src, piece_bytes(static_cast<std::size_t>(src->id.size), threads), gltf != nullptr);
    if (fault != plan_fault::none) {
        tell_plan_fault(err, fault, model, &plan);
        return 1;
    }
    say(con, "Read %s: %s, %s.\n", model.c_str(), counted(plan.point.count, "vertex", "vertices").c_str(),
        counted(plan.faces, "face", "faces").c_str());
    // A stop gives status 1 without a message, and the caller then discards the output.
    if (stop_asked(req->stop))
        return 1;
    // Done before the pool starts, so that the chunks are read from the first byte and a failure
    // can return with no worker to join.
    if (!source_rewind(src)) {
        say(err, "Error reading %s: the file changed while it was read.\n", model.c_str());
        return 1;
    }

    rewrite_pool pool;
    pool.plan = &plan;
    pool.rule = req->rule;
    pool.only_cut = req->only_cut;
    pool.stop = req->stop;
    mesh_build mesh;
    pool.mesh = gltf ? &mesh : nullptr;
    if (gltf)
        mesh_start(&mesh, &plan);
    start_pool(&pool, threads);
    pass_failure failed;
    try {
        failed = rewrite_model(&pool, src, out, total);
    } catch (...) {
        // The workers use the pool, the plan and the mesh, which all live in this call, so they
        // must be joined before the exception leaves it.
        stop_pool(&pool);
        throw;
    }
    stop_pool(&pool);
    if (failed == pass_failure::stopped)
        return 1;
    if (failed != pass_failure::none) {
        say(err, failed == pass_failure::changed ? "Error reading %s: the file changed while it was read.\n"
                                                 : "Error reading %s\n",
            model.c_str());
        return 1;
    }
    tell_summary(con, total, req->only_cut);
    if (!gltf)
        return 0;
    // The mesh is finished only after its last chunk was added, and before it is told of or
    // written. The material libraries wait until here too, so a failed second reading never opens
    // them; their names are taken from the folder of the model as it was really opened.
    mesh_done(&mesh);
    material_reading materials;
    read_material_libraries(plan.material_libraries, folder_of(model), &materials);
    tell_mesh(con, total, &mesh, &materials);
    if (!gltf_write(&mesh, &plan, &materials, gltf)) {
        say(err, "Will not write %s: a binary glTF holds at most 4 GiB; a .gltf with its .bin holds more.\n",
            gltf->name.c_str());
        return 1;
    }
    return 0;
}

// The name's extension, in lower case, when it is that of a glTF output;
// else empty.
std::string gltf_kind(const std::string& name)
{
    const std::size_t own = own_name_start(name);
    const std::size_t dot = name.rfind('.');
    // A dot before own_name_start belongs to the path, not to an extension.
    if (dot == std::string::npos || dot < own)
        return std::string();
    std::string ext = name.substr(dot);
    // Only the letters A to Z are changed, so the locale has no say: ".GLB" gives ".glb".
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".glb" || ext == ".gltf" ? ext : std::string();
}

// A ".gltf" and its buffer take their places together, or neither does.
bool place_pair(output* json, output* bin, const std::string& target, const std::string& bin_target, std::FILE* err)
{
    // Both are closed before either result is looked at, so that neither takes its place while the
    // other may still fail. If one fails, both are discarded; if both fail, the message names the
    // ".gltf".
    const bool json_whole = output_close_aside(json);
    const bool bin_whole = output_close_aside(bin);
    if (!json_whole || !bin_whole) {
        output_discard(json);
        output_discard(bin);
        say(err, "Error writing %s\n", (json_whole ? bin_target : target).c_str());
        return false;
    }
    output* both[2] = {json, bin};
    placing_result placed;
    if (!output_place_all(both, 2, true, nullptr, &placed)) {
        say(err, "Error writing %s: %s\n", placed.failed.c_str(), placed.reason.c_str());
        if (!placed.note.empty())
            say(err, "%s\n", placed.note.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string triangulate_default_output(const std::string& model)
{
    std::string stem = model;
    const std::size_t own = own_name_start(stem);
    // "cube.OBJ" gives "cube_tri.obj" and "cube.txt" gives "cube.txt_tri.obj". More than four
    // characters are asked for, so a file named just ".obj" keeps its name and gives
    // ".obj_tri.obj".
    if (stem.size() - own > 4) {
        std::string ext = stem.substr(stem.size() - 4);
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".obj")
            stem.resize(stem.size() - 4);
    }
    return stem + "_tri.obj";
}

int triangulate_model(const triangulate_request* req, std::FILE* con)
{
    // Errors go to the same stream as the other messages.
    return triangulate_model(req, con, con);
}

int triangulate_model(const triangulate_request* req, std::FILE* con, std::FILE* err)
{
    const auto start = std::chrono::steady_clock::now();
    // A copy, since open_model may add ".obj" to it; the default output, the checks against the
    // model and the messages then use the name really opened.
    std::string model = req->model;
    model_source src;
    std::string why;
    if (!open_model(&src, &model, &why)) {
        say(err, "Cannot open model file %s: %s\n", model.c_str(), why.c_str());
        return 1;
    }
    const bool to_stdout = req->output == "-";
    const std::string target = req->output.empty() ? triangulate_default_output(model) : req->output;
    // Checked before any output is opened, so the model is never opened as its own output. The
    // buffer's name gets the same check below.
    if (!to_stdout && same_target(model, target)) {
        source_close(&src);
        say(err, "Will not write %s: it is the model file\n", target.c_str());
        return 1;
    }
    // A ".gltf" has its buffer beside it, under its name with ".bin".
    const std::string kind = to_stdout ? std::string() : gltf_kind(target);
    // The five characters of ".gltf" are dropped: "cube.gltf" gives "cube.bin". The kind is in
    // lower case, so "CUBE.GLTF" is taken too and gives "CUBE.bin". For a ".glb" or text the name
    // stays empty, which from here on means that there is no second file.
    const std::string bin_target = kind == ".gltf" ? target.substr(0, target.size() - 5) + ".bin" : std::string();
    if (!bin_target.empty() && same_target(model, bin_target)) {
        source_close(&src);
        say(err, "Will not write %s: it is the model file\n", bin_target.c_str());
        return 1;
    }
    output out;
    output bin;
    // True only while all the outputs needed are open; when false, nothing is left to discard
    // further down.
    bool opened = false;
    float_environment caller;
    // This thread reads the vertices and may cut faces itself, so it needs the default environment
    // as much as the workers do. From here to the restoring call there is no return, or the caller
    // would be left with the wrong one.
    enter_default_float_environment(&caller);
    int status = 1;
    rewrite_report total = empty_report();
    // The buffer's output is null unless the target is a ".gltf". The struct is filled for text
    // too, but run_passes gets it only for a glTF kind.
    gltf_target gltf{target, &out, bin_target.empty() ? nullptr : &bin,
                     bin_target.substr(own_name_start(bin_target)), folder_of(target)};
    try {
        if (to_stdout) {
            output_to_descriptor(&out, stdout_descriptor_for_bytes());
            opened = true;
        } else {
            opened = output_open(&out, target.c_str(), false);
        }
        if (!opened) {
            say(err, "Cannot open output file %s: %s\n", target.c_str(), last_file_error().c_str());
        } else if (!bin_target.empty() && !output_open(&bin, bin_target.c_str(), false)) {
            say(err, "Cannot open output file %s: %s\n", bin_target.c_str(), last_file_error().c_str());
            // The first output is open already, so it is given up here; with opened false, the
            // code below returns without touching it again.
            output_discard(&out);
            opened = false;
        } else {
            status = run_passes(req, con, err, &src, model, &out, &total, kind.empty() ? nullptr : &gltf);
        }
    } catch (const std::bad_alloc&) {
        // Memory that ran out in a worker is told here too, as rewrite_model throws the worker's
        // exception again on this thread.
        say(err, "Not enough memory to triangulate %s\n", model.c_str());
        status = 1;
    } catch (const std::length_error&) {
        // A string or vector asked to grow past its greatest size throws this instead of
        // bad_alloc.
        say(err, "Not enough memory to triangulate %s\n", model.c_str());
        status = 1;
    }
    leave_default_float_environment(&caller);
    source_close(&src);
    if (!opened)
        return 1;
    if (status != 0) {
        output_discard(&out);
        if (!bin_target.empty())
            output_discard(&bin);
        return status;
    }
    // A pair has to be placed together; standard output has no name to take, so it is only closed;
    // a single file is closed and placed in one call.
    if (!bin_target.empty()) {
        if (!place_pair(&out, &bin, target, bin_target, err))
            return 1;
    } else if (!(to_stdout ? output_close_aside(&out) : output_close(&out))) {
        say(err, "Error writing %s\n", to_stdout ? "standard output" : target.c_str());
        return 1;
    }
    if (to_stdout)
        say(con, "Wrote the model to standard output in %.2f s.\n", seconds_since(start));
    else if (!bin_target.empty())
        say(con, "Wrote %s and %s in %.2f s.\n", target.c_str(), bin_target.c_str(), seconds_since(start));
    else
        say(con, "Wrote %s in %.2f s.\n", target.c_str(), seconds_since(start));
    // The output has been finished by now, so a refusal changes the status and leaves what was
    // written where it is.
    if (req->strict) {
        const std::string faults = strict_faults(&total, !kind.empty());
        if (!faults.empty()) {
            say(err, "%s does not pass --strict: %s.\n", model.c_str(), faults.c_str());
            return 1;
        }
    }
    return 0;
}
