#include "convert/model_file.h"

#include "platform/files.h"
#include "platform/pages.h"
#include "text/dos_text.h"

#include <cstring>

namespace {

// A block of at least capacity bytes holding the first size bytes of the old one.
bool grow(model_text* text, std::size_t capacity)
{
    char* block = pages_alloc(&capacity);
    if (!block)
        return false;
    if (text->data) {
        std::memcpy(block, text->data, text->size);
        pages_free(text->data, text->capacity);
    }
    text->data = block;
    text->capacity = capacity;
    return true;
}

}  // namespace

model_read read_model_file(model_text* text, const char* name, bool dos_text, std::size_t line_limit)
{
    *text = model_text{nullptr, 0, 0};
    file_identity id;
    int fd = file_open_read(name, &id);
    if (fd < 0)
        return model_read::cannot_open;
    // The size is a hint only: pipes and special files report none, and a
    // file may grow while it is read.
    model_read result = grow(text, id.regular && id.size > 0
                                       ? static_cast<std::size_t>(id.size) + 1
                                       : std::size_t(1) << 16)
                            ? model_read::done
                            : model_read::no_memory;
    std::size_t line_start = 0;  // where the last line seen begins
    while (result == model_read::done) {
        if (text->size == text->capacity && !grow(text, text->capacity * 2)) {
            result = model_read::no_memory;
            break;
        }
        long long got = file_read(fd, text->data + text->size, text->capacity - text->size);
        if (got == 0)
            break;
        if (got < 0)
            result = model_read::failed;
        else {
            const std::size_t from = text->size;
            text->size += static_cast<std::size_t>(got);
            if (!id.regular) {
                for (std::size_t i = from; i < text->size; ++i)
                    if (text->data[i] == '\n' || text->data[i] == '\r') {
                        if (i - line_start > line_limit)
                            result = model_read::endless;
                        line_start = i + 1;
                    }
                if (text->size - line_start > line_limit)
                    result = model_read::endless;
            }
        }
    }
    // A close that fails may mean the bytes read were not all there were.
    if (!file_close(fd) && result == model_read::done)
        result = model_read::failed;
    if (result != model_read::done)
        free_model_text(text);
    else
        text->size = text_length(text->data, text->size, dos_text);
    return result;
}

void free_model_text(model_text* text)
{
    if (text->data)
        pages_free(text->data, text->capacity);
    *text = model_text{nullptr, 0, 0};
}
