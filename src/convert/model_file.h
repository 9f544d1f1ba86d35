#pragma once

#include <cstddef>
#include <memory>

// The whole model file in memory: the conversion reads it once.
struct model_text {
    std::unique_ptr<char[]> data;
    std::size_t size;
};

// False when the file cannot be opened or read, or names a folder.
bool read_model_file(model_text* text, const char* name);
