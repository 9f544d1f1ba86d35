/*
 * Gathers output in a one-megabyte buffer and passes it on to a file descriptor or, when fd is
 * negative, to a string. Flushing empties the buffer into its target; closing flushes first, then
 * frees the buffer. A failed write sets a flag that later flushes leave set, and output_close
 * reports it.
 */
#include "text/output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t buffer_size = 1 << 20;

void output_init(output* o, int fd, std::string* sink)
{
    o->fd = fd;
    o->sink = sink;
    o->buf.assign(buffer_size, 0);
    o->len = 0;
    o->failed = false;
}

}  // namespace

bool output_open(output* o, const char* name)
{
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    output_init(o, fd, nullptr);
    return true;
}

void output_to_memory(output* o, std::string* sink)
{
    output_init(o, -1, sink);
}

void output_flush(output* o)
{
    if (o->fd < 0) {
        if (o->sink)
            o->sink->append(o->buf.data(), o->len);
        o->len = 0;
        return;
    }
    const char* p = o->buf.data();
    std::size_t left = o->len;
    // One write may take only part of the bytes, so the loop goes on with the rest.
    while (left > 0 && !o->failed) {
        ssize_t put = ::write(o->fd, p, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            o->failed = true;
            break;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    o->len = 0;
}

bool output_close(output* o)
{
    output_flush(o);
    if (o->fd >= 0 && ::close(o->fd) != 0)
        o->failed = true;
    o->fd = -1;
    o->buf.clear();
    o->buf.shrink_to_fit();
    return !o->failed;
}
