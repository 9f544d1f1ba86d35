// The platform layer of the fault tests: the product's own POSIX files and
// pages, compiled here under other names, behind functions of the
// interface's names that fail where planned_failures.h says, and an
// operator new that throws where planned. Linked in place of files_posix.cpp
// and pages_posix.cpp: every name those define is defined here, so the
// library's copies are never pulled in.

#include "planned_failures.h"

#include "platform/files.h"
#include "platform/pages.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define file_read posix_file_read
#define file_close posix_file_close
#define file_rename posix_file_rename
#define file_create_new posix_file_create_new
#define file_link posix_file_link
#include "platform/files_posix.cpp"
#undef file_read
#undef file_close
#undef file_rename
#undef file_create_new
#undef file_link

#define pages_alloc posix_pages_alloc
#include "platform/pages_posix.cpp"
#undef pages_alloc

planned_failures planned{};

namespace {

// Whether this thread's allocations count when the plan is for one thread.
thread_local bool allocations_counted_here = false;

}  // namespace

bool failure_due(countdown* c)
{
    long left = c->left.load();
    while (left > 0 && !c->left.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

void plan_allocation_failure(long n, bool every_thread)
{
    allocations_counted_here = true;
    planned.allocations_on_every_thread = every_thread;
    planned.allocations.left = n;
}

bool allocation_failure_spent()
{
    return planned.allocations.left.load() == 0;
}

void plan_no_failures()
{
    planned.reads.left = 0;
    planned.closes.left = 0;
    planned.pages.left = 0;
    planned.allocations.left = 0;
    planned.renames.left = 0;
    planned.creates.left = 0;
    planned.links.left = 0;
    planned.rename_signals.left = 0;
    allocations_counted_here = false;
}

long long file_read(int fd, char* buf, std::size_t n)
{
    if (failure_due(&planned.reads)) {
        errno = EIO;
        return -1;
    }
    return posix_file_read(fd, buf, n);
}

bool file_close(int fd)
{
    const bool closed = posix_file_close(fd);
    return !failure_due(&planned.closes) && closed;
}

bool file_rename(const char* from, const char* to)
{
    if (failure_due(&planned.rename_signals)) {
        ::kill(::getpid(), planned.signal_at_rename.load());
        // Time for another thread to take it, as it would between two
        // renames of large files.
        struct timespec wait = {0, 50000000};
        ::nanosleep(&wait, nullptr);
    }
    if (failure_due(&planned.renames)) {
        errno = EXDEV;
        return false;
    }
    return posix_file_rename(from, to);
}

int file_create_new(const char* name)
{
    if (failure_due(&planned.creates)) {
        errno = planned.create_error.load();
        return -1;
    }
    return posix_file_create_new(name);
}

bool file_link(const char* from, const char* to)
{
    if (failure_due(&planned.links)) {
        errno = EPERM;
        return false;
    }
    return posix_file_link(from, to);
}

char* pages_alloc(std::size_t* capacity)
{
    if (failure_due(&planned.pages))
        return nullptr;
    return posix_pages_alloc(capacity);
}

void* operator new(std::size_t n)
{
    if ((planned.allocations_on_every_thread || allocations_counted_here) && failure_due(&planned.allocations))
        throw std::bad_alloc();
    void* p = std::malloc(n > 0 ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
