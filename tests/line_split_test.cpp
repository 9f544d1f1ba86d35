/*
 * Checks line splitting by two routes over the same text: next_line moving a pointer through a
 * buffer, and read_line on a reader set up from memory. One table of texts and expected lines
 * holds for both, so the two must agree. The search for a line's end is then tried on its own at
 * many offsets.
 */
#include "io/line_reader.h"
#include "text/line_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> lines;
    const char* pos = text.data();
    std::string_view line;
    while (next_line(&pos, text.data() + text.size(), &line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> read_all(const std::string& text)
{
    line_reader r;
    reader_from_memory(&r, text.data(), text.size());
    std::vector<std::string> lines;
    std::string_view line;
    while (read_line(&r, &line))
        lines.emplace_back(line);
    return lines;
}

struct split_case {
    std::string text;
    std::vector<std::string> lines;
};

TEST(LineSplit, EndsLinesAtLfCrLfAndLoneCr)
{
    using v = std::vector<std::string>;
    // A final line end opens no further line, so "a\n" gives one line, and only CR before LF
    // counts as a pair: "a\n\rb" has an empty line between.
    const split_case cases[] = {
        {"", v{}},
        {"a", v{"a"}},
        {"a\n", v{"a"}},
        {"a\nb", v{"a", "b"}},
        {"\n\n", v{"", ""}},
        {"a\r\nb\r\n", v{"a", "b"}},
        {"a\rb\r", v{"a", "b"}},
        {"a\r\r\nb", v{"a", "", "b"}},
        {"a\n\rb", v{"a", "", "b"}},
        {std::string("ab\0cd\nef", 8), v{"ab", "ef"}},     // text stops at a NUL
        {std::string("\0\n\0", 3), v{"", ""}},
        {"0123456789abcdef\n", v{"0123456789abcdef"}},        // line ends on a word boundary
        {"0123456\r\n01234567\r", v{"0123456", "01234567"}},
        {"0123456789abcdefghij\r0123456789abcdefghij", v{"0123456789abcdefghij", "0123456789abcdefghij"}},
    };
    for (const split_case& c : cases) {
        EXPECT_EQ(split(c.text), c.lines) << c.text;
        EXPECT_EQ(read_all(c.text), c.lines) << c.text;
    }
}

TEST(LineSplit, FindsTheFirstEndAtEveryOffset)
{
    for (std::size_t at = 0; at < 40; ++at) {
        for (char end_char : {'\n', '\r'}) {
            std::string text(48, 'x');
            text[at] = end_char;
            // Later ends must not win: with at = 5, the ends at 8 and 40 are decoys.
            text[at + 3] = '\n';
            text[40] = '\r';
            EXPECT_EQ(find_line_end(text.data(), text.data() + text.size()) - text.data(),
                      static_cast<long>(at));
        }
    }
    // 0x0b lies between LF (0x0a) and CR (0x0d) but ends no line, so the search must return the
    // end pointer.
    std::string none(37, '\x0b');
    EXPECT_EQ(find_line_end(none.data(), none.data() + none.size()), none.data() + none.size());
}

}  // namespace
