#pragma once

#include <cstddef>

// The whole model file in memory: the conversion reads it once.
struct model_text {
    char* data;
    std::size_t size;
    std::size_t capacity;
};

enum class model_read {
    done,
    cannot_open,  // missing, not readable, or a folder
    failed,       // a read (or the close) failed after the file opened
    no_memory,    // no block large enough for the text
};

// Reads the whole file; on anything but done, text holds nothing. Under the
// DOS text rule (dos_text.h) the text ends at the first Ctrl-Z.
model_read read_model_file(model_text* text, const char* name, bool dos_text);
void free_model_text(model_text* text);
