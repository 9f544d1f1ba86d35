#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// A file written through one large buffer. Every failed write is remembered,
// so that the close can report a truncated file instead of hiding it.
struct output {
    int fd;              // -1: the bytes go to *sink instead of a file
    std::string* sink;
    std::vector<char> buf;
    std::size_t len;     // bytes waiting in buf
    bool crlf;           // every LF goes out as CR LF (dos_text.h)
    std::vector<char> wide;  // buf with CR LF line ends, when crlf
    bool failed;
    bool grow;           // in-memory: buf grows and holds everything written
};

// Creates the file, or empties it when it exists; false when it cannot.
// With crlf, lines end in CR LF, as the DOS text rule has them.
bool output_open(output* o, const char* name, bool crlf);
// Collects everything written in *sink (tests and fuzzing).
void output_to_memory(output* o, std::string* sink, bool crlf = false);
// Keeps everything written in o->buf[0, o->len), growing it as needed: a
// block of text made on one thread to be written by another. The buffer's
// room is kept from one use to the next.
void output_to_buffer(output* o);
// Writes n bytes made elsewhere (a block from output_to_buffer, say): the
// same as output_write, without holding a large block in the buffer.
void output_write_block(output* o, const char* p, std::size_t n);
void output_flush(output* o);
// Flushes and closes; false when any write or the close itself failed.
bool output_close(output* o);

// Room for n more bytes at the end of the buffer; commit them with output_commit.
inline char* output_space(output* o, std::size_t n)
{
    if (o->buf.size() - o->len < n) {
        if (o->grow) {
            o->buf.resize(o->len + n > 2 * o->buf.size() ? o->len + n : 2 * o->buf.size());
            return o->buf.data() + o->len;
        }
        output_flush(o);
        if (o->buf.size() < n)
            o->buf.resize(n);
    }
    return o->buf.data() + o->len;
}

inline void output_commit(output* o, std::size_t n) { o->len += n; }

inline void output_write(output* o, const char* p, std::size_t n)
{
    std::memcpy(output_space(o, n), p, n);
    o->len += n;
}
