#include "io/output.h"

#include "platform/files.h"
#include "platform/replace.h"

namespace {

constexpr std::size_t buffer_size = 1 << 20;

void output_init(output* o, int fd, std::string* sink, bool crlf)
{
    o->fd = fd;
    o->sink = sink;
    o->buf.assign(buffer_size, 0);
    o->len = 0;
    o->crlf = crlf;
    o->failed = false;
    o->grow = false;
    o->borrowed = false;
}

void write_out(output* o, const char* p, std::size_t n)
{
    if (o->fd < 0) {
        if (o->sink)
            o->sink->append(p, n);
        return;
    }
    if (!o->failed && !file_write(o->fd, p, n))
        o->failed = true;
}

// The buffer with every LF written as CR LF. The text written never holds
// a CR of its own: the readers end a line at every CR.
void write_crlf(output* o)
{
    o->wide.resize(2 * o->len);
    char* q = o->wide.data();
    for (std::size_t i = 0; i < o->len; ++i) {
        char c = o->buf[i];
        if (c == '\n')
            *q++ = '\r';
        *q++ = c;
    }
    write_out(o, o->wide.data(), static_cast<std::size_t>(q - o->wide.data()));
}

}  // namespace

bool output_open(output* o, const char* name, bool crlf)
{
    // The buffer first: when there is no memory for it, no file is made.
    output_init(o, -1, nullptr, crlf);
    o->fd = replacing_open(&o->file, name);
    if (o->fd < 0) {
        o->buf.clear();
        o->buf.shrink_to_fit();
        return false;
    }
    return true;
}

void output_to_descriptor(output* o, int fd)
{
    o->file = replacing_file{};
    output_init(o, fd, nullptr, false);
    o->borrowed = true;
}

void output_to_memory(output* o, std::string* sink, bool crlf)
{
    o->file = replacing_file{};
    output_init(o, -1, sink, crlf);
}

void output_to_buffer(output* o)
{
    o->fd = -1;
    o->sink = nullptr;
    if (o->buf.empty())
        o->buf.resize(1 << 16);
    o->len = 0;
    o->crlf = false;
    o->failed = false;
    o->grow = true;
    o->borrowed = false;
}

void output_write_block(output* o, const char* p, std::size_t n)
{
    // A large block goes straight to the file, past the buffer; line ends
    // to widen, or a small block, go through it in buffer-sized steps, so
    // that the buffer never grows for them.
    if (!o->crlf && !o->grow && n >= o->buf.size() / 2) {
        output_flush(o);
        write_out(o, p, n);
        return;
    }
    while (n > 0) {
        std::size_t step = n < o->buf.size() ? n : o->buf.size();
        output_write(o, p, step);
        p += step;
        n -= step;
    }
}

void output_flush(output* o)
{
    if (o->grow)
        return;  // the buffer is the text itself
    if (o->crlf)
        write_crlf(o);
    else
        write_out(o, o->buf.data(), o->len);
    o->len = 0;
}

bool output_close_aside(output* o)
{
    output_flush(o);
    // Renamed over a file, the new file's data is written out first on some
    // file systems (ext4, so that a power loss leaves the old file or the
    // new one): started now, that overlaps the work still to do instead of
    // holding up the rename.
    if (o->fd >= 0 && o->file.existed && !o->file.temp.empty())
        file_start_writeback(o->fd);
    if (o->fd >= 0 && !o->borrowed && !file_close(o->fd))
        o->failed = true;
    o->fd = -1;
    o->buf.clear();
    o->buf.shrink_to_fit();
    o->wide.clear();
    o->wide.shrink_to_fit();
    return !o->failed;
}

const char* output_written_name(const output* o)
{
    return replacing_written_name(&o->file);
}

bool output_place(output* o)
{
    return replacing_place(&o->file);
}

void output_discard(output* o)
{
    if (o->fd >= 0 && !o->borrowed)
        file_close(o->fd);
    o->fd = -1;
    o->len = 0;
    replacing_discard(&o->file);
}

bool output_close(output* o)
{
    if (output_close_aside(o) && output_place(o))
        return true;
    replacing_discard(&o->file);
    return false;
}
