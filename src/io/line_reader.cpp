#include "io/line_reader.h"

#include "platform/files.h"
#include "text/dos_text.h"
#include "text/line_split.h"

#include <cstring>

namespace {

constexpr std::size_t chunk_size = 1 << 20;

void reader_init(line_reader* r, int fd, bool dos_text)
{
    r->fd = fd;
    r->dos_text = dos_text;
    r->buf.clear();
    r->begin = 0;
    r->end = 0;
    r->scanned = 0;
    r->cut = false;
    r->eof = false;
    r->failed = false;
    r->line_limit = 0;
    r->line_dropped = 0;
    r->too_long = false;
}

// Moves the unread bytes to the front and reads more after them.
void reader_fill(line_reader* r)
{
    if (r->begin > 0) {
        std::memmove(r->buf.data(), r->buf.data() + r->begin, r->end - r->begin);
        r->end -= r->begin;
        r->begin = 0;
    }
    if (r->buf.size() - r->end < chunk_size)
        r->buf.resize(r->end + chunk_size);
    char* at = r->buf.data() + r->end;
    long long got = file_read(r->fd, at, r->buf.size() - r->end);
    if (got > 0) {
        std::size_t n = static_cast<std::size_t>(got);
        std::size_t text = text_length(at, n, r->dos_text);
        r->end += text;
        // Nothing after a Ctrl-Z is read, not even to see whether it could be.
        r->eof = text < n;
        return;
    }
    if (got < 0)
        r->failed = true;
    r->eof = true;
}

// Past the bound the reading ends as a failed one, with nothing left to read.
bool past_line_limit(line_reader* r, std::size_t line_bytes)
{
    if (r->line_limit == 0 || line_bytes + r->line_dropped <= r->line_limit)
        return false;
    r->too_long = true;
    r->failed = true;
    r->eof = true;
    r->begin = r->end = r->scanned = 0;
    return true;
}

}  // namespace

bool reader_open(line_reader* r, const char* name, bool dos_text)
{
    file_identity id;
    int fd = file_open_read(name, &id);
    if (fd < 0)
        return false;
    reader_init(r, fd, dos_text);
    return true;
}

void reader_from_memory(line_reader* r, const char* data, std::size_t size, bool dos_text)
{
    reader_init(r, -1, dos_text);
    size = text_length(data, size, dos_text);
    r->buf.assign(data, data + size);
    r->end = size;
    r->eof = true;
}

bool read_line(line_reader* r, std::string_view* line)
{
    for (;;) {
        const char* base = r->buf.data();
        const char* p = base + r->begin;
        const char* end = base + r->end;
        const char* stop = find_line_end(p + r->scanned, end);
        // A CR as the last byte read may be the first half of CR LF.
        bool complete = stop < end && (*stop == '\n' || stop + 1 < end || r->eof);
        if (complete || (r->eof && p < end)) {
            if (past_line_limit(r, static_cast<std::size_t>(stop - p)))
                return false;
            r->line_dropped = 0;
            *line = line_text(p, stop);
            r->begin = static_cast<std::size_t>(after_line_end(stop, end) - base);
            r->scanned = 0;
            r->cut = false;
            return true;
        }
        if (r->eof)
            return false;
        if (stop == end && p < end) {
            // No line end yet: what follows the line's first NUL up to its
            // end is never part of it, so it is dropped, the NUL kept.
            const char* from = p + r->scanned;
            if (r->cut)
                stop = from;
            else if (const void* nul = std::memchr(from, 0, static_cast<std::size_t>(end - from))) {
                stop = static_cast<const char*>(nul) + 1;
                r->cut = true;
            }
            r->line_dropped += static_cast<std::size_t>(end - stop);
            r->end = static_cast<std::size_t>(stop - base);
        }
        r->scanned = static_cast<std::size_t>(stop - p);
        if (past_line_limit(r, r->scanned))
            return false;
        reader_fill(r);
    }
}

bool reader_close(line_reader* r)
{
    bool closed = r->fd < 0 || file_close(r->fd);
    r->fd = -1;
    r->buf.clear();
    r->buf.shrink_to_fit();
    return closed;
}
