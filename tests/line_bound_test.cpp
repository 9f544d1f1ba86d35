// The line reader's bound, set by a caller that must not read a file that
// never ends for ever: counted on every byte of a line, those after a NUL
// and those of every fill, and off unless set.

#include "command_helpers.h"
#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(LineBound, ADeviceOfNulBytesEndsAtTheBound)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/zero here";
#endif
    line_reader r;
    ASSERT_TRUE(reader_open(&r, "/dev/zero", false));
    EXPECT_EQ(r.line_limit, 0u);
    r.line_limit = 4096;
    std::string_view line;
    EXPECT_FALSE(read_line(&r, &line));
    EXPECT_TRUE(r.too_long);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.cut);  // what the caller tells a binary file by
    EXPECT_FALSE(read_line(&r, &line));
    reader_close(&r);
}

TEST(LineBound, EachSideOfTheBound)
{
    const std::size_t fill = std::size_t{1} << 20;  // the reader's read size
    struct row {
        const char* what;
        std::size_t bytes;  // of the first line, before its end
        const char* end;
        std::size_t limit;
        bool read;          // the first line read, then "next"
    };
    const row rows[] = {
        {"at the bound", 8, "\n", 8, true},
        {"one past", 9, "\n", 8, false},
        {"at the bound, CR LF", 8, "\r\n", 8, true},
        {"at the bound, a lone CR", 8, "\r", 8, true},
        {"the last line at the bound", 8, "", 8, true},
        {"the last line one past", 9, "", 8, false},
        {"no bound", 3 * fill, "\n", 0, true},
        {"at the bound, over three reads", 3 * fill, "\n", 3 * fill, true},
        {"one past, over three reads", 3 * fill + 1, "\n", 3 * fill, false},
        // The CR the last byte of a read: the line is not longer for it.
        {"at the bound, its CR LF split between reads", fill - 1, "\r\n", fill - 1, true},
        // A NUL ends the line's text, not its length.
        {"a NUL inside, one past", 9, "\n", 8, false},
        // Over two reads, the bytes after its NUL dropped but counted, and
        // only for that line.
        {"a NUL inside, at the bound, over two reads", fill, "\n", fill, true},
    };
    for (const row& c : rows) {
        const std::string dir = make_temp_dir();
        std::string text(c.bytes, 'x');
        const bool nul = std::string(c.what).find("NUL") != std::string::npos;
        if (nul)
            text[2] = '\0';
        text += c.end;
        if (*c.end)
            text += "next\n";
        write_file(dir + "/t.txt", text);
        line_reader r;
        ASSERT_TRUE(reader_open(&r, (dir + "/t.txt").c_str(), false)) << c.what;
        r.line_limit = c.limit;
        std::string_view line;
        const bool got = read_line(&r, &line);
        EXPECT_EQ(got, c.read) << c.what;
        EXPECT_EQ(r.too_long, !c.read) << c.what;
        if (got) {
            EXPECT_EQ(line.size(), nul ? 2 : c.bytes) << c.what;
            if (*c.end) {
                ASSERT_TRUE(read_line(&r, &line)) << c.what;
                EXPECT_EQ(line, "next") << c.what;
            }
        }
        EXPECT_EQ(r.failed, !c.read) << c.what;
        reader_close(&r);
    }
}

}  // namespace
