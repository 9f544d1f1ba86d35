#pragma once

#include "app/thread_count.h"
#include "convert/conversion.h"
#include "io/output.h"
#include "triangle/triangle_stage.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// Both files made piece by piece on worker threads and written in order by
// the calling thread, so that the bytes (files and console alike) are those
// of one thread. The jobs run as one sequence, the polygon file's pieces and
// then the triangle file's, so the workers go on to the triangles while the
// last of the polygon file is still being written; at most two jobs a
// thread are in flight, so memory stays bounded. With one thread no thread
// is started and each job is made when it is written; a thread that cannot
// start leaves the work to those that did, or to the calling thread.
//
// A piece's polygons are made with its part of the polygon file, from the
// same reading of the model text, and kept for its triangle job while the
// kept ones fit in kept_budget; the pieces past it are read again when their
// triangles are made. Either way the triangle job cuts the same polygons.
//
// The jobs in flight share a fixed budget of model text (in_flight_text),
// whatever the number of threads: more threads make smaller pieces, so the
// memory the slots hold stays that of two threads. A slot holds the buffer
// of one job's text at a time: the polygon text goes when it takes a
// triangle job.
//
// A job that fails on a worker is handed to the calling thread with its
// exception, which is thrown again where the job would have been written:
// the caller tells it, as a failure of its own. When it is that no memory
// was left, the workers end first, giving back what they held (the kept
// polygons too), and the job and those after it are made again by half as
// many, down to the calling thread alone, whose failure is the one told.
// Everything before that job is written already, and is what any count of
// threads writes, so the files and the console text are still those of one
// thread.

// One job in flight: what a worker made of it, until it is written.
struct piece_slot {
    bool done;
    std::exception_ptr failure;  // what making it threw, on a worker
    piece_text polygons;     // a piece of the polygon file
    polygon_chunk chunk;     // a piece of the triangle file: its polygons,
    output triangles;        // its text
    triangle_report report;  // and what the console says of it
};

// The most memory the kept polygons of a run may take, in bytes.
constexpr std::size_t kept_budget = std::size_t{24} << 20;

// The model text that all the jobs in flight take together at most (two
// slots a thread), in bytes: that of two threads' largest pieces.
constexpr std::size_t in_flight_text = 4 * max_piece_bytes;

// The smallest pieces a run on many threads is cut into: some faces each.
constexpr std::size_t smallest_piece_bytes = 1024;

// The size of the pieces the run cuts the model text into for that many
// threads: piece_bytes, made smaller where the slots would take more than
// in_flight_text, down to smallest_piece_bytes.
std::size_t pipeline_piece_bytes(std::size_t model_bytes, int threads);

// Where a piece's kept polygons stand.
enum class kept_state : unsigned char {
    none,   // not made yet, or not kept
    kept,   // in pipeline::kept, for the triangle job
    taken,  // the triangle job has begun: nothing is to be kept any more
};

struct pipeline {
    const conversion* conv;
    std::size_t pieces;               // per file; jobs 0 to 2 pieces - 1
    std::vector<piece_slot> slots;    // job j is in slots[j % slots.size()]
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable work_wanted;  // a slot came free, or the end
    std::condition_variable work_done;    // a job was made
    std::size_t next_made;            // the next job a worker takes
    std::size_t next_written;         // the next job to write
    bool stopping;                    // the workers are to end
    unsigned long long line_base;     // for the conversion's messages
    unsigned long long short_faces;   // faces written with fewer corners than entries
    std::vector<polygon_chunk> kept;  // per piece: its polygons, when kept
    std::vector<kept_state> kept_as;  // per piece
    std::size_t kept_bytes;           // what the kept polygons take
    std::size_t kept_limit;           // and may take
    std::size_t kept_count;           // how many pieces were kept
    int retries;                      // times the workers were halved (no memory, a thread refused)
    // For tests, set before the start: a worker's job whose text comes to
    // more than this many bytes fails as if no memory were left for it
    // (0: none does). The calling thread's own jobs never fail so.
    std::size_t worker_text_limit = 0;
    // Set from another thread, the run is to end before the next piece is
    // written (pipeline_stopped is thrown); null: it runs to the end.
    const std::atomic<bool>* stop = nullptr;
};

// What a write throws once the stop flag is set: the run ends, its outputs
// left as they were.
struct pipeline_stopped {};

// Starts up to threads workers (none with one thread or one piece); the
// ones that cannot start are done without. The kept polygons take at most
// kept_limit bytes (kept_budget for a run). Returns how many started.
int pipeline_start(pipeline* p, const conversion* c, int threads, std::size_t kept_limit);

// Writes the polygon file's pieces, with the conversion's console text.
void pipeline_write_polygons(pipeline* p, output* out, std::FILE* con);

// Writes the triangle file's pieces from the polygons kept in memory, with
// the triangle stage's console text. Only after pipeline_write_polygons.
void pipeline_write_triangles(pipeline* p, output* out, progress* prog);

// Ends the workers, whatever is left undone; a pipeline must be stopped
// before it goes.
void pipeline_stop(pipeline* p);
