#pragma once

#include "io/replacing_file.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// A file written through one large buffer. Every failed write is remembered,
// so that the close can report a truncated file instead of hiding it. The
// file is replaced only when whole (replacing_file.h).
struct output {
    int fd = -1;         // -1: the bytes go to *sink instead of a file
    replacing_file file;
    std::string* sink;
    std::vector<char> buf;
    std::size_t len;     // bytes waiting in buf
    bool crlf;           // every LF goes out as CR LF (dos_text.h)
    std::vector<char> wide;  // buf with CR LF line ends, when crlf
    bool failed;
    bool grow;           // in-memory: buf grows and holds everything written
    bool borrowed;       // fd is the caller's (standard output): written, never closed
};

// Opens the file to be written whole: false when it cannot be written, and
// errno (last_file_error) then says why.
// With crlf, lines end in CR LF, as the DOS text rule has them.
bool output_open(output* o, const char* name, bool crlf);
// Writes to a descriptor the caller owns and keeps open (standard output).
void output_to_descriptor(output* o, int fd);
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
// Flushes and closes, and the file takes its target's place; false when any
// write, the close itself or the rename failed, and the target then stays
// as it was.
bool output_close(output* o);

// For a run with more than one output, which replaces all of them or none:
// flushes and closes, and the file waits under output_written_name for
// output_place or output_discard. False when any write or the close failed.
bool output_close_aside(output* o);
const char* output_written_name(const output* o);
// As output_close after output_close_aside.
bool output_place(output* o);
// The target stays as it was (closing the file first when it is open).
void output_discard(output* o);
// Whether a file stood at the target when the output was opened.
inline bool output_replaces_a_file(const output* o) { return o->file.existed; }

// A lock that runs writing the same outputs take while they put them in
// place, so that each leaves a whole set: a hidden empty file beside the
// name it is taken for (".cube.pol.lock"), removed when given up.
struct output_lock {
    int fd = -1;
    std::string name;
};
// Waits for any other run that holds it; false when its file cannot be made
// (errno says why).
bool output_lock_take(output_lock* l, const std::string& beside);
void output_lock_release(output_lock* l);

// How a run's outputs took their places, for its messages.
struct placing_result {
    std::string failed;  // the output, as named, that could not be placed; empty when all were
    std::string reason;  // why, in the system's words
    std::string note;    // what became of the others, a sentence or two; may be empty
    std::vector<std::string> removed;      // of the files to remove once all were placed
    std::vector<std::string> not_removed;  // "name: reason"
};

// Puts the outputs of one run, each closed aside, in their places as one
// step as far as the system allows: the ending signals held meanwhile (a
// signal then takes effect once all are placed), with lock the lock taken
// beside the first output written aside (without, the caller holds one), and the
// earlier files kept under hidden names until the end. When a rename fails
// part way, the outputs already renamed are put back as they were (an
// output that was new is removed again) and the rest are discarded: false,
// with *r saying what failed and what was put back. Once all are placed,
// the files named in remove (parts of an earlier, larger set) are removed.
bool output_place_all(output* const* outs, std::size_t n, bool lock,
                      const std::vector<std::string>* remove, placing_result* r);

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
