#include "convert/model_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_model_file(std::vector<char>* text, const char* name)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is a hint only: pipes and special files report none.
    std::size_t size = 0;
    text->resize(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1
                                                        : 1 << 16);
    for (;;) {
        if (size == text->size())
            text->resize(text->size() * 2);
        ssize_t got = ::read(fd, text->data() + size, text->size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ::close(fd);
        text->resize(size);
        return got == 0;
    }
}
