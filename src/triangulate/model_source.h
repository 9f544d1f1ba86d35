#pragma once

#include "platform/files.h"

#include <cstddef>
#include <string>
#include <vector>

// The model read twice, from its start each time: a plain file is opened
// again; anything else (a pipe, a terminal) can be read only once, so its
// bytes are kept from the first reading.
struct model_source {
    std::string name;
    int fd;
    file_identity id;
    bool kept;                  // not a plain file: the bytes are in text
    std::vector<char> text;
    std::size_t at;             // the next byte of text to hand out
    bool second;                // the second reading
};

// Opens the model; false when it cannot be read (the system's reason is
// then in last_file_error()).
bool source_open(model_source* s, const std::string& name);
// Up to n bytes: the number read, 0 at the end, -1 when the reading failed.
long long source_read(model_source* s, char* buf, std::size_t n);
// Starts the second reading; false when the file cannot be opened again or
// is no longer the one first read.
bool source_rewind(model_source* s);
void source_close(model_source* s);
