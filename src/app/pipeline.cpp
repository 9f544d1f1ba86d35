#include "app/pipeline.h"

#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

// Counts capacity, not size, since that is the memory really held; the characters the names point
// at are not included.
std::size_t chunk_bytes(const polygon_chunk* c)
{
    return c->items.capacity() * sizeof(int) + c->names.capacity() * sizeof(std::string_view);
}

// A job's text starts in a buffer of about what its piece gives (it grows
// past that as it must), not in the in-memory output's own 64 KiB: the small
// pieces of a run on many threads would take 64 KiB a slot.
void size_for_piece(output* o, const conversion* c, std::size_t k, std::size_t per_byte)
{
    if (!o->buf.empty())
        return;
    std::size_t bytes = 0;
    for (std::size_t i = c->piece_start[k]; i < c->piece_start[k + 1]; ++i) {
        if (c->segments[i].title < 0)
            bytes += c->segments[i].end - c->segments[i].begin;
    }
    o->buf.resize(1024 + per_byte * bytes);
}

// Piece k's part of the polygon file, with its polygons kept when the budget
// has room for them.
void make_polygon_job(pipeline* p, std::size_t k, piece_slot* s)
{
    size_for_piece(&s->polygons.text, p->conv, k, 2);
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
    // The slot's polygon text is written and never wanted again: its room
    // goes, so that a slot holds one job's text at a time.
    if (!s->polygons.text.buf.empty()) {
        std::vector<char>().swap(s->polygons.text.buf);
        s->polygons.text.len = 0;
    }
    take_polygons(p, j - p->pieces, s);
    polygon_source source;
    source_from_chunk(&source, &s->chunk, conversion_vertices(p->conv));
    size_for_piece(&s->triangles, p->conv, j - p->pieces, 4);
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
            const std::size_t made = j < p->pieces ? s->polygons.text.len : s->triangles.len;
            if (p->worker_text_limit > 0 && made > p->worker_text_limit)
                throw std::bad_alloc();
        } catch (...) {
            s->failure = std::current_exception();
        }
        held.lock();
        s->done = true;
        // Only the calling thread waits for a job, and only for the next
        // one to write: small pieces would wake it for nothing.
        if (j == p->next_written)
            p->work_done.notify_one();
    }
}

void fewer_workers(pipeline* p);

// Starts up to threads workers, none with one thread or one piece, on slots
// all there before a worker starts.
int start_workers(pipeline* p, int threads)
{
    p->workers.clear();
    if (threads <= 1 || p->pieces <= 1) {
        p->slots.resize(1);
        return 0;
    }
    // Two jobs a thread: one being made, one made and waiting to be written.
    p->slots.resize(2 * static_cast<std::size_t>(threads));
    p->workers.reserve(static_cast<std::size_t>(threads));
    bool refused = false;
    for (int i = 0; i < threads; ++i) {
        // The system may refuse a thread (no memory for its stack, a limit
        // on processes): the work is the same with fewer.
        try {
            p->workers.emplace_back(work, p);
        } catch (const std::system_error&) {
            refused = true;
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    // The system refuses a thread at its limit: the stacks of those that
    // started may have taken the memory the calling thread needs to write.
    if (refused && p->workers.size() > 1)
        fewer_workers(p);
    return static_cast<int>(p->workers.size());
}

bool no_memory_left(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::length_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The workers end, and the slots and the kept polygons are given back; then
// half as many workers make the jobs again from the next one to write. What
// a worker had made ahead is made again; the pieces not kept are read again
// for their triangles, as any piece past the budget is.
void fewer_workers(pipeline* p)
{
    const int threads = static_cast<int>(p->workers.size()) / 2;
    pipeline_stop(p);
    std::vector<piece_slot>().swap(p->slots);
    for (std::size_t k = 0; k < p->pieces; ++k) {
        if (p->kept_as[k] == kept_state::kept) {
            p->kept[k] = polygon_chunk{};
            p->kept_as[k] = kept_state::none;
        }
    }
    p->kept_bytes = 0;
    p->kept_limit = 0;
    p->stopping = false;
    p->next_made = p->next_written;
    ++p->retries;
    start_workers(p, threads);
}

// The next job to write, made: by a worker, or here when there is none.
piece_slot* next_made(pipeline* p)
{
    for (;;) {
        std::size_t j = p->next_written;
        piece_slot* s = &p->slots[j % p->slots.size()];
        if (p->workers.empty()) {
            make_job(p, j, s);
            return s;
        }
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> held(p->lock);
            while (!s->done)
                p->work_done.wait(held);
            if (!s->failure)
                return s;
            failure = s->failure;
            s->failure = nullptr;
        }
        if (!no_memory_left(failure))
            std::rethrow_exception(failure);
        fewer_workers(p);
    }
}

void written(pipeline* p, piece_slot* s)
{
    {
        std::lock_guard<std::mutex> held(p->lock);
        s->done = false;
        ++p->next_written;
    }
    // One slot came free: one worker can take it.
    p->work_wanted.notify_one();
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
    p->retries = 0;
    return start_workers(p, threads);
}

std::size_t pipeline_piece_bytes(std::size_t model_bytes, int threads)
{
    const std::size_t bytes = piece_bytes(model_bytes, threads);
    if (threads <= 1)
        return bytes;
    const std::size_t share = in_flight_text / (2 * static_cast<std::size_t>(threads));
    if (bytes <= share)
        return bytes;
    return share < smallest_piece_bytes ? smallest_piece_bytes : share;
}

namespace {

void stop_when_asked(const pipeline* p)
{
    if (p->stop && p->stop->load(std::memory_order_relaxed))
        throw pipeline_stopped{};
}

}  // namespace

void pipeline_write_polygons(pipeline* p, output* out, std::FILE* con)
{
    for (std::size_t k = 0; k < p->pieces; ++k) {
        stop_when_asked(p);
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
        stop_when_asked(p);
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
