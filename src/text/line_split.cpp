#include "text/line_split.h"

#include "text/byte_order.h"

#include <cstdint>
#include <cstring>

namespace {

// Marks the bytes of x equal to b: the lowest marked byte is exact, which is
// all a search for the first one needs.
inline std::uint64_t bytes_equal(std::uint64_t x, unsigned char b)
{
    const std::uint64_t ones = 0x0101010101010101ULL;
    std::uint64_t y = x ^ (ones * b);
    return (y - ones) & ~y & (ones << 7);
}

}  // namespace

const char* find_line_end(const char* p, const char* end)
{
    // Eight bytes a step: model files are mostly long face lines.
    while (end - p >= 8) {
        std::uint64_t word = load_le64(p);
        std::uint64_t found = bytes_equal(word, '\n') | bytes_equal(word, '\r');
        if (found)
            return p + (__builtin_ctzll(found) >> 3);
        p += 8;
    }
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
    *line = line_text(p, stop);
    *pos = after_line_end(stop, end);
    return true;
}
