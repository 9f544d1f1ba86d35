/*
 * Opens read-only, then checks the descriptor itself with fstat, closing it on failure or a
 * folder.
 */
#include "text/open_input.h"

#include <fcntl.h>
#include <unistd.h>

int open_input(const char* name, struct stat* st)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
