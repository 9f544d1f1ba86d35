// zobrix: turns a polygon model (.obj) into a list of triangles (.raw),
// through a polygon file (.pol). The run lives in run.cpp; this is only
// where the process starts and ends.

#include "app/run.h"
#include "geometry/arithmetic_check.h"
#include "platform/temp_files.h"

#include <cstddef>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

int main(int argc, char** argv)
{
    // A file size limit is told as "Error writing ...", as a full disk is.
    file_size_limit_fails_writes();
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    // The C library would give each worker thread an arena of its own, each
    // taking 64 MiB of address space: under a limit on address space, a run
    // on many threads would fail where one thread has room. The workers keep
    // their buffers from job to job and allocate little, so two arenas cost
    // them no time.
    mallopt(M_ARENA_MAX, 2);
    // The same for each thread's stack, 8 MiB by default: the workers go no
    // deeper than some kilobytes (their jobs do not recurse), so they are
    // started with 1 MiB.
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
#endif
    // A build whose compiler got the arithmetic wrong would write other
    // triangles without a word: it cuts nothing (a few microseconds).
    if (const char* failure = arithmetic_check_failure()) {
        std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    return run_zobrix(argc, argv);
}
