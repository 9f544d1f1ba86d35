#pragma once

// What the fuzz targets share: a check that stops the run with a message when
// an invariant fails (libFuzzer then keeps the input that broke it), and the
// text files' line rule written out afresh, so that the targets do not take
// the product's own reading on trust. Numbers are the exception: they go
// through the program's read_float, which the unit tests hold to glibc's
// "%f" on every kind of text; the C library's own reading would tell the
// targets something else wherever it is not glibc.

#include "geometry/vector.h"
#include "text/float_text.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The fuzzer's bytes read one at a time, zeros once they run out.
struct byte_source {
    const std::uint8_t* p;
    std::size_t left;
};

inline std::uint8_t next_byte(byte_source* s)
{
    if (s->left == 0)
        return 0;
    --s->left;
    return *s->p++;
}

inline void fuzz_check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant failed: %s\n", what);
        std::abort();
    }
}

// White space as formatted input skips it: blank, tab, and the line and page breaks.
inline bool fuzz_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The lines of an input text: a line ends at LF, CR LF or a lone CR, and its
// text stops at its first NUL byte.
inline std::vector<std::string_view> fuzz_input_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\n' && text[j] != '\r')
            ++j;
        std::string_view line = text.substr(i, j - i);
        std::size_t nul = line.find('\0');
        if (nul != std::string_view::npos)
            line = line.substr(0, nul);
        lines.push_back(line);
        if (j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return lines;
}

// The lines of an output text, each of which must end with LF.
inline std::vector<std::string_view> fuzz_output_lines(std::string_view text, const char* what)
{
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        fuzz_check(j != std::string_view::npos, what);
        lines.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return lines;
}

// The word that starts at or after *i, white space before it skipped; *i
// moves past it. Empty when there is none.
inline std::string_view fuzz_word(std::string_view line, std::size_t* i)
{
    while (*i < line.size() && fuzz_space(line[*i]))
        ++*i;
    std::size_t start = *i;
    while (*i < line.size() && !fuzz_space(line[*i]))
        ++*i;
    return line.substr(start, *i - start);
}

// Up to count numbers from the front of text, one after another, as the
// formatted input "%f %f %f" reads them: each may have white space before
// it, and the first that does not read ends the run, leaving its value and
// those after it as they were. Returns how many were read; *used says how
// many characters they took.
inline int fuzz_read_floats(std::string_view text, float* values, int count, std::size_t* used)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    for (; read < count; ++read) {
        std::size_t n = read_float(p, end, &values[read]);
        if (n == 0)
            break;
        p += n;
    }
    *used = static_cast<std::size_t>(p - text.data());
    return read;
}

// The value of a run of decimal digits short enough for a long.
inline long fuzz_digits_value(std::string_view digits)
{
    long value = 0;
    std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    fuzz_check(r.ec == std::errc{} && r.ptr == digits.data() + digits.size(), "digits that do not read");
    return value;
}

// "%f " for each of the three numbers: a corner as both files write it.
inline std::string fuzz_corner_text(float x, float y, float z)
{
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "%f %f %f ", static_cast<double>(x),
                          static_cast<double>(y), static_cast<double>(z));
    return std::string(buf, static_cast<std::size_t>(n));
}

// The console text a target's stage printed: a FILE* over memory.
struct fuzz_console {
    char* text;
    std::size_t size;
    std::FILE* file;
};

inline void fuzz_console_open(fuzz_console* c)
{
    c->text = nullptr;
    c->size = 0;
    c->file = open_memstream(&c->text, &c->size);
    fuzz_check(c->file != nullptr, "open_memstream");
}

// Closes the stream and hands over what was printed.
inline std::string fuzz_console_close(fuzz_console* c)
{
    std::fclose(c->file);
    std::string s(c->text, c->size);
    std::free(c->text);
    return s;
}

inline bool same_bits(const Vector& a, const Vector& b)
{
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// One call of remove_triangle as a loop that cuts a polygon to the end sees
// it: r its result, n the corner count before it, and the corner numbers it
// handed back (-2 when none were).
struct fuzz_cut {
    int r;
    int n;
    int tri[3];
};

// Checks one call: a failed call changes nothing (poly against before, the
// first before_count places, and the corner numbers); a cut hands back three
// neighbouring corners in the polygon's order and leaves the old polygon
// without its middle one. left holds the place in corners of each corner
// still in the polygon, and follows the cut; number is the clipper's own
// record of the same. Returns false when nothing was cut.
inline bool fuzz_check_cut(const fuzz_cut* c, int polysize, const Vector* poly, const int* number,
                           const Vector* before, int before_count, const Vector* corners, int count,
                           std::vector<int>* left, int* triangles)
{
    const int n = c->n;
    if (c->r == 0) {
        fuzz_check(polysize == n, "no cut: polysize changed");
        fuzz_check(c->tri[0] == -2 && c->tri[1] == -2 && c->tri[2] == -2, "no cut: a corner was handed back");
        for (int i = 0; i < before_count; ++i)
            fuzz_check(same_bits(poly[i], before[i]), "no cut: the array changed");
        for (int i = 0; i < n; ++i)
            fuzz_check(number[i] == (*left)[i], "no cut: the corner numbers changed");
        fuzz_check(n != 3, "three corners always give their triangle");
        return false;
    }
    fuzz_check(c->r == 1, "remove_triangle answers 0 or 1");
    fuzz_check(n >= 3, "a triangle from fewer than three corners");
    ++*triangles;
    fuzz_check(*triangles <= count - 2, "more than n - 2 triangles");
    const std::vector<int>& l = *left;
    int b = 0;
    while (b < n && l[b] != c->tri[1])
        ++b;
    fuzz_check(b < n, "the middle corner is not in the polygon");
    fuzz_check(c->tri[0] == l[(b + n - 1) % n] && c->tri[2] == l[(b + 1) % n],
               "a triangle of three neighbouring corners, in the polygon's order");
    if (n == 3) {
        fuzz_check(b == 1 && polysize == 0, "the last three corners: polysize 0");
        return true;
    }
    fuzz_check(polysize == n - 1, "a cut takes one corner");
    left->erase(left->begin() + b);
    for (int i = 0; i < polysize; ++i) {
        fuzz_check(same_bits(poly[i], corners[(*left)[i]]),
                   "the polygon left is the old one without the cut corner");
        fuzz_check(number[i] == (*left)[i], "the corner numbers follow the polygon left");
    }
    return true;
}
