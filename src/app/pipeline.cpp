#include "app/pipeline.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

enum class pass { polygons, triangles };

// One piece in flight: what a worker made of it, until it is written.
struct piece_slot {
    bool done;
    piece_text polygons;     // polygon pass
    polygon_chunk chunk;     // triangle pass
    output triangles;
    triangle_report report;
};

struct pipeline {
    pass kind;
    const conversion* conv;
    output* out;
    std::FILE* con;                   // polygon pass
    unsigned long long line_base;     // polygon pass
    progress* prog;                   // triangle pass
    std::size_t pieces;
    std::vector<piece_slot> slots;    // piece k is in slots[k % slots.size()]
    std::mutex lock;
    std::condition_variable work_wanted;  // a slot came free
    std::condition_variable work_done;    // a piece was made
    std::size_t next_made;            // the next piece a worker takes
    std::size_t next_written;         // the next piece to write
};

void make_piece(const pipeline* p, std::size_t k, piece_slot* s)
{
    if (p->kind == pass::polygons) {
        format_piece(p->conv, k, &s->polygons);
        return;
    }
    piece_polygons(p->conv, k, &s->chunk);
    polygon_source source;
    source_from_chunk(&source, &s->chunk, conversion_vertices(p->conv));
    output_to_buffer(&s->triangles);
    cut_polygons(&source, &s->triangles, &s->report, 0);
}

void write_piece(pipeline* p, std::size_t k, const piece_slot* s)
{
    if (p->kind == pass::polygons) {
        report_piece(p->conv, k, &s->polygons, p->con, &p->line_base);
        output_write_block(p->out, s->polygons.text.buf.data(), s->polygons.text.len);
        return;
    }
    tell_report(p->prog, &s->report);
    output_write_block(p->out, s->triangles.buf.data(), s->triangles.len);
}

void work(pipeline* p)
{
    std::unique_lock<std::mutex> held(p->lock);
    for (;;) {
        while (p->next_made < p->pieces && p->next_made >= p->next_written + p->slots.size())
            p->work_wanted.wait(held);
        if (p->next_made >= p->pieces)
            return;
        std::size_t k = p->next_made++;
        piece_slot* s = &p->slots[k % p->slots.size()];
        held.unlock();
        make_piece(p, k, s);
        held.lock();
        s->done = true;
        p->work_done.notify_all();
    }
}

void run_pipeline(pipeline* p, int threads)
{
    p->pieces = piece_count(p->conv);
    if (threads <= 1 || p->pieces <= 1) {
        p->slots.resize(1);
        for (std::size_t k = 0; k < p->pieces; ++k) {
            make_piece(p, k, &p->slots[0]);
            write_piece(p, k, &p->slots[0]);
        }
        return;
    }
    // Two pieces a thread: one being made, one made and waiting to be written.
    p->slots.resize(2 * static_cast<std::size_t>(threads));
    p->next_made = 0;
    p->next_written = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work, p);
    for (std::size_t k = 0; k < p->pieces; ++k) {
        piece_slot* s = &p->slots[k % p->slots.size()];
        {
            std::unique_lock<std::mutex> held(p->lock);
            while (!s->done)
                p->work_done.wait(held);
        }
        write_piece(p, k, s);
        {
            std::lock_guard<std::mutex> held(p->lock);
            s->done = false;
            ++p->next_written;
        }
        p->work_wanted.notify_all();
    }
    for (std::thread& t : workers)
        t.join();
}

}  // namespace

void write_polygon_file(const conversion* c, output* out, std::FILE* con, int threads)
{
    pipeline p{};
    p.kind = pass::polygons;
    p.conv = c;
    p.out = out;
    p.con = con;
    run_pipeline(&p, threads);
}

void write_triangle_file(const conversion* c, output* out, progress* prog, int threads)
{
    pipeline p{};
    p.kind = pass::triangles;
    p.conv = c;
    p.out = out;
    p.prog = prog;
    run_pipeline(&p, threads);
}
