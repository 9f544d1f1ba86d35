#pragma once

#include <cstddef>
#include <string_view>

// Both text files are read by the same line rule. A line ends at LF, at
// CR LF, or at a lone CR, so files written on any platform read alike. A line
// is the text before its end; its text stops at a NUL byte, since no text
// format here can hold one (the rest of that line is ignored).

// The first line end (LF or CR) at or after p, or end when there is none.
const char* find_line_end(const char* p, const char* end);

// Past the line end found at stop: one byte for LF or a lone CR, two for CR
// LF; end itself when stop is end (the last line has no line end).
inline const char* after_line_end(const char* stop, const char* end)
{
    if (stop == end)
        return end;
    const char* next = stop + 1;
    if (*stop == '\r' && next < end && *next == '\n')
        ++next;
    return next;
}

// The text of the line [p, stop), cut at its first NUL byte.
std::string_view line_text(const char* p, const char* stop);

// Takes the next line from the text at *pos, moving *pos past its line end.
// Returns false when no text is left.
bool next_line(const char** pos, const char* end, std::string_view* line);
