#pragma once

// What the fuzz targets share: a check that stops the run with a message when
// an invariant fails (libFuzzer then keeps the input that broke it), and the
// text files' line rule written out afresh, so that the targets do not take
// the product's own reading on trust.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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
