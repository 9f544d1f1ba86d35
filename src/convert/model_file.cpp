#include "convert/model_file.h"

#include "text/open_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

// A block of at least capacity bytes holding the first size bytes of the
// old one. Big models take tens of megabytes: large pages spare the
// kernel a fault for every 4 KiB that the read fills.
bool grow(model_text* text, std::size_t capacity)
{
    capacity = (capacity + huge_page - 1) / huge_page * huge_page;
    void* block = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    ::madvise(block, capacity, MADV_HUGEPAGE);
    if (text->data) {
        std::memcpy(block, text->data, text->size);
        ::munmap(text->data, text->capacity);
    }
    text->data = static_cast<char*>(block);
    text->capacity = capacity;
    return true;
}

}  // namespace

bool read_model_file(model_text* text, const char* name)
{
    *text = model_text{nullptr, 0, 0};
    struct stat st;
    int fd = open_input(name, &st);
    if (fd < 0)
        return false;
    // The size is a hint only: pipes and special files report none, and a
    // file may grow while it is read.
    bool ok = grow(text, S_ISREG(st.st_mode) && st.st_size > 0
                             ? static_cast<std::size_t>(st.st_size) + 1
                             : std::size_t(1) << 16);
    while (ok) {
        if (text->size == text->capacity && !grow(text, text->capacity * 2)) {
            ok = false;
            break;
        }
        ssize_t got = ::read(fd, text->data + text->size, text->capacity - text->size);
        if (got > 0) {
            text->size += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ok = got == 0;
        break;
    }
    ::close(fd);
    if (!ok)
        free_model_text(text);
    return ok;
}

void free_model_text(model_text* text)
{
    if (text->data)
        ::munmap(text->data, text->capacity);
    *text = model_text{nullptr, 0, 0};
}
