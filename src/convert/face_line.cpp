#include "convert/face_line.h"

#include "text/words.h"

#include <cstdint>
#include <cstring>

namespace {

// Whether the text holds a byte below 13: a tab, vertical tab or form feed,
// the white space besides the blank (or another control character). Eight
// bytes a step, since every face line of a model is looked at.
bool has_control_byte(std::string_view text)
{
    const std::uint64_t ones = 0x0101010101010101ULL;
    const char* p = text.data();
    const char* end = p + text.size();
    std::uint64_t found = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        found |= (x - ones * 13) & ~x & (ones << 7);
    }
    for (; p < end; ++p)
        found |= static_cast<unsigned char>(*p) < 13;
    return found != 0;
}

// The digits of the number that ends at the slash at index stop.
void digits_between(std::string* out, std::string_view line, std::size_t from, std::size_t stop)
{
    out->clear();
    for (std::size_t i = from; i < stop; ++i)
        if (line[i] >= '0' && line[i] <= '9')
            out->push_back(line[i]);
    if (out->empty())
        out->push_back('0');
}

}  // namespace

bool read_face_line(std::vector<int>* corners, std::string* bad, std::string_view line,
                    long vertex_count, bool* may_lose)
{
    corners->clear();
    bool lost = false;
    long value = 0;
    std::size_t first_digit = std::string_view::npos;
    std::size_t i = 2;
    while (i < line.size()) {
        char c = line[i];
        if (c >= '0' && c <= '9') {
            if (first_digit == std::string_view::npos)
                first_digit = i;
            // Past the vertex count the number is out of range however it goes on.
            if (value <= vertex_count)
                value = value * 10 + (c - '0');
            ++i;
        } else if (c == '/') {
            if (value < 1 || value > vertex_count) {
                digits_between(bad, line, first_digit == std::string_view::npos ? i : first_digit, i);
                return false;
            }
            corners->push_back(static_cast<int>(value - 1));
            value = 0;
            first_digit = std::string_view::npos;
            const void* blank = std::memchr(line.data() + i + 1, ' ', line.size() - i - 1);
            if (!blank)
                break;
            i = static_cast<std::size_t>(static_cast<const char*>(blank) - line.data()) + 1;
        } else {
            // Digits no slash ended, or a word that is no vertex number.
            lost = lost || first_digit != std::string_view::npos || (c != ' ' && c != '-');
            ++i;
        }
    }
    // White space other than a blank parts entries too, where the skip
    // after a slash passes over it.
    if (may_lose)
        *may_lose = lost || first_digit != std::string_view::npos || has_control_byte(line);
    return true;
}

std::size_t face_entry_count(std::string_view line)
{
    std::size_t at = 0;
    word_at(line, 0, &at);
    std::size_t n = 0;
    while (!word_at(line, at, &at).empty())
        ++n;
    return n;
}
