#include "text/line_split.h"

#include <cstring>

const char* find_line_end(const char* p, const char* end)
{
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= '\r' && (c == '\n' || c == '\r'))
            return p;
        ++p;
    }
    return end;
}

std::string_view line_text(const char* p, const char* stop)
{
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(stop - p));
    if (nul)
        stop = static_cast<const char*>(nul);
    return std::string_view(p, static_cast<std::size_t>(stop - p));
}

bool next_line(const char** pos, const char* end, std::string_view* line)
{
    const char* p = *pos;
    if (p >= end)
        return false;
    const char* stop = find_line_end(p, end);
    const char* next = stop;
    if (stop < end) {
        next = stop + 1;
        if (*stop == '\r' && next < end && *next == '\n')
            ++next;
    }
    *line = line_text(p, stop);
    *pos = next;
    return true;
}
