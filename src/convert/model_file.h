#pragma once

#include <cstddef>

// The whole model file in memory: the conversion reads it once.
struct model_text {
    char* data;
    std::size_t size;
    std::size_t capacity;
};

// False when the file cannot be opened or read, or names a folder. Under
// the DOS text rule (dos_text.h) the text ends at the first Ctrl-Z.
bool read_model_file(model_text* text, const char* name, bool dos_text);
void free_model_text(model_text* text);
