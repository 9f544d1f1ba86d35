/*
 * Makes the pieces of both output files ahead of time in a ring of slots. Workers claim job
 * numbers in rising order, and the calling thread takes the slots in that same order, so the
 * output does not depend on which worker finishes first. The lock guards the counters, the done
 * flags and the kept polygons' tables; a slot's contents are used outside it, by the maker until
 * done is set and by the writer until written(). Call start, write polygons, write triangles, then
 * stop.
 */
#include "app/pipeline.h"

#include <new>
#include <system_error>
#include <utility>

namespace {

// Counts capacity, not size, since that is the memory really held; the characters the names point
// at are not included.
std::size_t chunk_bytes(const polygon_chunk* c)
{
    return c->items.capacity() * sizeof(int) + c->names.capacity() * sizeof(std::string_view);
}

// Piece k's part of the polygon file, with its polygons kept when the budget
// has room for them.
void make_polygon_job(pipeline* p, std::size_t k, piece_slot* s)
{
    bool keep;
    {
        std::lock_guard<std::mutex> held(p->lock);
        keep = p->kept_as[k] == kept_state::none && p->kept_bytes < p->kept_limit;
    }
    if (!keep) {
        format_piece(p->conv, k, &s->polygons, nullptr);
        return;
    }
    polygon_chunk chunk;
    format_piece(p->conv, k, &s->polygons, &chunk);
    const std::size_t bytes = chunk_bytes(&chunk);
    std::lock_guard<std::mutex> held(p->lock);
    // Checked again because the size is known only now and the state may have moved on. With 2
    // pieces and 4 threads there are 8 slots, so jobs 0 to 3 can run together, and job 2, the
    // triangles of piece 0, may begin before job 0 ends.
    if (p->kept_as[k] == kept_state::none && p->kept_bytes + bytes <= p->kept_limit) {
        p->kept[k] = std::move(chunk);
        p->kept_as[k] = kept_state::kept;
        p->kept_bytes += bytes;
        ++p->kept_count;
    }
}

// Piece k's polygons for its triangle job: the kept ones, or read again.
void take_polygons(pipeline* p, std::size_t k, piece_slot* s)
{
    {
        std::lock_guard<std::mutex> held(p->lock);
        const bool kept = p->kept_as[k] == kept_state::kept;
        // Set even when nothing was kept, so that a polygon job finishing late does not store a
        // chunk nobody would collect.
        p->kept_as[k] = kept_state::taken;
        if (kept) {
            p->kept_bytes -= chunk_bytes(&p->kept[k]);
            std::swap(s->chunk, p->kept[k]);
            // The swap left the slot's old buffers here; they are dropped, as kept_bytes no longer
            // counts them.
            p->kept[k] = polygon_chunk{};
            return;
        }
    }
    piece_polygons(p->conv, k, &s->chunk);
}

void make_job(pipeline* p, std::size_t j, piece_slot* s)
{
    if (j < p->pieces) {
        make_polygon_job(p, j, s);
        return;
    }
    take_polygons(p, j - p->pieces, s);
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
        // A job waits while its slot may still be in use: with 8 slots and job 3 not yet written,
        // job 11 would land on slot 3 too.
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
            // An exception leaving a thread's function would end the process; done is still set
            // below, so the writer wakes and finds the failure.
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
        // Cleared under the same lock that frees the slot; a stale done would let the writer take
        // the slot's next job before it is made.
        s->done = false;
        ++p->next_written;
    }
    p->work_wanted.notify_all();
}

}  // namespace

int pipeline_start(pipeline* p, const conversion* c, int threads, std::size_t kept_limit)
{
    p->conv = c;
    p->pieces = piece_count(c);
    p->next_made = 0;
    p->next_written = 0;
    p->stopping = false;
    p->line_base = 0;
    p->short_faces = 0;
    p->kept.assign(p->pieces, polygon_chunk{});
    p->kept_as.assign(p->pieces, kept_state::none);
    p->kept_bytes = 0;
    p->kept_limit = kept_limit;
    p->kept_count = 0;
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
        // Runs here and not on a worker, because line_base carries over from one piece to the
        // next.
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
        // Set under the lock so that a worker about to wait cannot miss the wake-up. A job already
        // begun is finished before join returns, and a second call finds no workers and does no
        // harm.
        p->stopping = true;
    }
    p->work_wanted.notify_all();
    for (std::thread& t : p->workers)
        t.join();
    p->workers.clear();
}
