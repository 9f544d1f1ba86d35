#pragma once

#include <vector>

// Reads the whole model file into memory: the conversion reads it once.
// False when it cannot be opened or read, or names a folder.
bool read_model_file(std::vector<char>* text, const char* name);
