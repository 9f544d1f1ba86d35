#include "convert/model_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A bigger block holding the first size bytes of the old one; left
// uninitialised past them, since a read fills it.
void grow(model_text* text, std::size_t capacity)
{
    std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (text->size > 0)
        std::memcpy(bigger.get(), text->data.get(), text->size);
    text->data = std::move(bigger);
}

}  // namespace

bool read_model_file(model_text* text, const char* name)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is a hint only: pipes and special files report none, and a
    // file may grow while it is read.
    text->size = 0;
    std::size_t capacity =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16;
    grow(text, capacity);
    for (;;) {
        if (text->size == capacity) {
            capacity *= 2;
            grow(text, capacity);
        }
        ssize_t got = ::read(fd, text->data.get() + text->size, capacity - text->size);
        if (got > 0) {
            text->size += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ::close(fd);
        return got == 0;
    }
}
