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
    endless,      // not a plain file, and a line longer than endless_line_bytes
};

// A model that is not a plain file (a pipe, a device) has no size to end
// it: one that gives more than this many bytes without a line end is taken
// for a file that never ends (/dev/zero), which would otherwise be read
// until memory runs out. A plain file's lines may be of any length.
constexpr std::size_t endless_line_bytes = std::size_t(64) << 20;

// Reads the whole file; on anything but done, text holds nothing. line_limit
// is endless_line_bytes but for tests. Under the
// DOS text rule (dos_text.h) the text ends at the first Ctrl-Z.
model_read read_model_file(model_text* text, const char* name, bool dos_text,
                           std::size_t line_limit = endless_line_bytes);
void free_model_text(model_text* text);
