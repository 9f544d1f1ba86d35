#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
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

int file_create_new(const char* name)
{
    return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool file_link(const char* from, const char* to)
{
    return ::link(from, to) == 0;
}

int file_lock_take(const char* name)
{
    for (int tries = 0; tries < 1000; ++tries) {
        int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        int locked;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            int why = errno;
            ::close(fd);
            errno = why;
            return -1;
        }
        // The run that held it before may have removed the file, and
        // another run made a new one under the name: the lock that counts
        // is the one on the file the name stands for now.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(name, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void file_lock_release(int lock, const char* name)
{
    if (lock < 0)
        return;
    // Removed while still held, so that a run waiting for it finds the name
    // gone and takes a new file; only an empty one, never a file of the
    // user's that happens to bear the name.
    struct stat held, named;
    if (::fstat(lock, &held) == 0 && held.st_size == 0 && ::stat(name, &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(name);
    ::close(lock);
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

std::FILE* file_open_discard()
{
    return std::fopen("/dev/null", "w");
}
