/*
 * Wraps the POSIX calls on descriptors and names, turning their results into the bools, counts and
 * -1 that callers test. The failure reason travels separately in errno, which last_file_error puts
 * into words. Identities taken from an open descriptor or from a name pass through one conversion,
 * so same_file can compare them.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void identity_of(const struct stat* st, file_identity* id)
{
    id->regular = S_ISREG(st->st_mode);
    id->device = static_cast<unsigned long long>(st->st_dev);
    id->number = static_cast<unsigned long long>(st->st_ino);
    id->size = static_cast<unsigned long long>(st->st_size);
}

}  // namespace

int file_open_read(const char* name, file_identity* id)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    bool stated = ::fstat(fd, &st) == 0;
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away here.
    if (!stated || S_ISDIR(st.st_mode)) {
        // Saved first because close may overwrite errno, which last_file_error reads later.
        int why = stated ? EISDIR : errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    identity_of(&st, id);
    return fd;
}

int file_create(const char* name)
{
    return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::string last_file_error()
{
    return std::strerror(errno);
}

long long file_read(int fd, char* buf, std::size_t n)
{
    for (;;) {
        ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool file_write(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: retrying without progress could loop forever.
        if (put <= 0)
            return false;
        // A write may take only part: if 4 of 10 bytes go out, the next pass starts 4 further on
        // with 6 left.
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool file_close(int fd)
{
    return ::close(fd) == 0;
}

bool file_rename(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

bool file_remove(const char* name)
{
    return ::unlink(name) == 0;
}

bool file_identify(int fd, file_identity* id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    identity_of(&st, id);
    return true;
}

bool path_identify(const char* name, file_identity* id)
{
    struct stat st;
    if (::stat(name, &st) != 0)
        return false;
    identity_of(&st, id);
    return true;
}

bool stdout_is_terminal()
{
    return ::isatty(STDOUT_FILENO) != 0;
}

int stdout_descriptor_for_bytes()
{
    std::fflush(stdout);
    return STDOUT_FILENO;
}
