#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Reads a file line by line through one growing buffer, so a line of any
// length arrives whole. The same line rule as next_line applies. A line's
// text stops at its first NUL byte, so nothing after one is kept: a line of
// endless NUL bytes costs no more memory than a short one.
struct line_reader {
    int fd;                  // -1 when the text was handed over in memory
    std::vector<char> buf;
    std::size_t begin;       // first unread byte in buf
    std::size_t end;         // one past the last byte read into buf
    std::size_t scanned;     // bytes after begin already searched for a line end
    bool cut;                // the line so far holds a NUL, and ends at it
    bool eof;
    bool failed;             // a read from the file failed
    bool dos_text;           // a Ctrl-Z ends the text (dos_text.h)
    // A bound the caller may set after opening, so that a file that never
    // ends (a device of NUL bytes) is not read forever: a line of more than
    // line_limit bytes before its end fails the reading, too_long set.
    // 0, as opened: no bound.
    std::size_t line_limit;
    std::size_t line_dropped;  // bytes of the line so far dropped after its NUL
    bool too_long;
};

// Opens the file; false when it cannot be opened for reading or is a folder.
// Under the DOS text rule (dos_text.h) the text ends at the first Ctrl-Z.
bool reader_open(line_reader* r, const char* name, bool dos_text);
// Reads from text already in memory.
void reader_from_memory(line_reader* r, const char* data, std::size_t size, bool dos_text = false);
// The next line; false at the end of the text or after a failed read.
// The line stays valid until the next call.
bool read_line(line_reader* r, std::string_view* line);
// False when the close itself failed: the text read may not be all there was.
bool reader_close(line_reader* r);
