#include "app/pipeline.h"

#include <new>
#include <system_error>

namespace {

void make_job(const pipeline* p, std::size_t j, piece_slot* s)
{
    if (j < p->pieces) {
        format_piece(p->conv, j, &s->polygons);
        return;
    }
    piece_polygons(p->conv, j - p->pieces, &s->chunk);
    polygon_source source;
    source_from_chunk(&source, &s->chunk, conversion_vertices(p->conv));
    output_to_buffer(&s->triangles);
    cut_polygons(&source, &s->triangles, &s->report, 0);
}

void work(pipeline* p)
{
    std::unique_lock<std::mutex> held(p->lock);
    const std::size_t jobs = 2 * p->pieces;
    for (;;) {
        while (!p->stopping && p->next_made < jobs && p->next_made >= p->next_written + p->slots.size())
            p->work_wanted.wait(held);
        if (p->stopping || p->next_made >= jobs)
            return;
        std::size_t j = p->next_made++;
        piece_slot* s = &p->slots[j % p->slots.size()];
        held.unlock();
        try {
            make_job(p, j, s);
        } catch (...) {
            s->failure = std::current_exception();
        }
        held.lock();
        s->done = true;
        p->work_done.notify_all();
    }
}

// The next job to write, made: by a worker, or here when there is none.
piece_slot* next_made(pipeline* p)
{
    std::size_t j = p->next_written;
    piece_slot* s = &p->slots[j % p->slots.size()];
    if (p->workers.empty()) {
        make_job(p, j, s);
        return s;
    }
    std::unique_lock<std::mutex> held(p->lock);
    while (!s->done)
        p->work_done.wait(held);
    if (s->failure) {
        std::exception_ptr failure = s->failure;
        s->failure = nullptr;
        std::rethrow_exception(failure);
    }
    return s;
}

void written(pipeline* p, piece_slot* s)
{
    {
        std::lock_guard<std::mutex> held(p->lock);
        s->done = false;
        ++p->next_written;
    }
    p->work_wanted.notify_all();
}

}  // namespace

int pipeline_start(pipeline* p, const conversion* c, int threads)
{
    p->conv = c;
    p->pieces = piece_count(c);
    p->next_made = 0;
    p->next_written = 0;
    p->stopping = false;
    p->line_base = 0;
    p->short_faces = 0;
    p->workers.clear();
    if (threads <= 1 || p->pieces <= 1) {
        p->slots.resize(1);
        return 0;
    }
    // Two jobs a thread: one being made, one made and waiting to be written.
    // The slots are all there before a worker starts, whichever start.
    p->slots.resize(2 * static_cast<std::size_t>(threads));
    p->workers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        // The system may refuse a thread (no memory for its stack, a limit
        // on processes): the work is the same with fewer.
        try {
            p->workers.emplace_back(work, p);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return static_cast<int>(p->workers.size());
}

void pipeline_write_polygons(pipeline* p, output* out, std::FILE* con)
{
    for (std::size_t k = 0; k < p->pieces; ++k) {
        piece_slot* s = next_made(p);
        report_piece(p->conv, k, &s->polygons, con, &p->line_base);
        p->short_faces += s->polygons.short_faces;
        output_write_block(out, s->polygons.text.buf.data(), s->polygons.text.len);
        written(p, s);
    }
}

void pipeline_write_triangles(pipeline* p, output* out, progress* prog)
{
    for (std::size_t k = 0; k < p->pieces; ++k) {
        piece_slot* s = next_made(p);
        tell_report(prog, &s->report);
        output_write_block(out, s->triangles.buf.data(), s->triangles.len);
        written(p, s);
    }
}

void pipeline_stop(pipeline* p)
{
    {
        std::lock_guard<std::mutex> held(p->lock);
        p->stopping = true;
    }
    p->work_wanted.notify_all();
    for (std::thread& t : p->workers)
        t.join();
    p->workers.clear();
}
