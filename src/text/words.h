#pragma once

#include <cstddef>
#include <string_view>

// White space as formatted input skips it in the C locale: blank, tab, and
// the line and page breaks (\t \n \v \f \r).
inline bool is_blank_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the blank space around it.
inline std::string_view trimmed(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_blank_space(s[b]))
        ++b;
    while (e > b && is_blank_space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The word (run of characters other than white space) that starts at or after
// index from, white space before it skipped; empty when there is none. *after
// receives the index just past the word.
inline std::string_view word_at(std::string_view line, std::size_t from, std::size_t* after)
{
    std::size_t i = from;
    while (i < line.size() && is_blank_space(line[i]))
        ++i;
    std::size_t start = i;
    while (i < line.size() && !is_blank_space(line[i]))
        ++i;
    *after = i;
    return line.substr(start, i - start);
}

// The second word of a line: the name of a group line.
inline std::string_view second_word(std::string_view line)
{
    std::size_t after = 0;
    word_at(line, 0, &after);
    return word_at(line, after, &after);
}
