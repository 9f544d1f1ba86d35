// The DOS text rule that Windows builds follow, tested on every system by
// handing the rule to the readers and writers as a flag: lines written end
// in CR LF, and reading ends at the first Ctrl-Z. Without the rule Ctrl-Z is
// an ordinary byte and lines end in LF alone.

#include "command_helpers.h"
#include "app/pipeline.h"
#include "convert/conversion.h"
#include "convert/model_file.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "triangle/triangle_stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

lines read_lines(line_reader* r)
{
    lines got;
    std::string_view line;
    while (read_line(r, &line))
        got.emplace_back(line);
    return got;
}

struct ctrl_z_case {
    std::string text;
    lines dos;    // the lines under the DOS rule
    lines plain;  // and without it
};

TEST(DosText, CtrlZEndsTheTextOnlyUnderTheDosRule)
{
    const std::string z = "\x1a";
    const ctrl_z_case cases[] = {
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n" + z, {"a", "b"}, {"a", "b", z}},                 // as old editors ended files
        {"a\r\n" + z + z + z + z, {"a"}, {"a", z + z + z + z}},         // a last block padded out
        {z + "a\n", {}, {z + "a"}},
        {z, {}, {z}},
        {"ab" + z + "cd\nef\n", {"ab"}, {"ab" + z + "cd", "ef"}},       // mid-line: the rest is gone
        {"a\r" + z + "\nb", {"a"}, {"a", z, "b"}},                      // between CR and LF
        {"g x\n" + z + "v 1 2 3\nf 1/ 1/ 1/\n", {"g x"}, {"g x", z + "v 1 2 3", "f 1/ 1/ 1/"}},
    };
    std::string dir = make_temp_dir();
    for (const ctrl_z_case& c : cases) {
        for (bool dos : {true, false}) {
            const lines& want = dos ? c.dos : c.plain;
            line_reader r;
            reader_from_memory(&r, c.text.data(), c.text.size(), dos);
            EXPECT_EQ(read_lines(&r), want) << "memory, dos " << dos << ": " << c.text;
            reader_close(&r);

            write_file(dir + "/t.txt", c.text);
            ASSERT_TRUE(reader_open(&r, (dir + "/t.txt").c_str(), dos));
            EXPECT_EQ(read_lines(&r), want) << "file, dos " << dos << ": " << c.text;
            EXPECT_FALSE(r.failed);
            reader_close(&r);

            // The model file is read whole: its text is what comes before.
            model_text text;
            ASSERT_EQ(read_model_file(&text, (dir + "/t.txt").c_str(), dos), model_read::done);
            std::string kept(text.data, text.size);
            free_model_text(&text);
            std::size_t stop = dos ? c.text.find('\x1a') : std::string::npos;
            EXPECT_EQ(kept, c.text.substr(0, stop)) << "model, dos " << dos << ": " << c.text;
        }
    }
}

TEST(DosText, CtrlZBeyondTheFirstReadStopsTheReaderThere)
{
    // A line that spans the reader's first chunk of a mebibyte still
    // arrives whole, and the Ctrl-Z in a later chunk ends the text there.
    std::string long_line(std::size_t(3) << 19, 'x');
    std::string text = "first\n" + long_line + "\nlast\n\x1a" + "after\n" + std::string(1 << 20, 'y');
    std::string dir = make_temp_dir();
    write_file(dir + "/t.txt", text);
    line_reader r;
    ASSERT_TRUE(reader_open(&r, (dir + "/t.txt").c_str(), true));
    EXPECT_EQ(read_lines(&r), (lines{"first", long_line, "last"}));
    EXPECT_FALSE(r.failed);
    reader_close(&r);
}

struct crlf_case {
    std::string written;
    std::string crlf;
};

TEST(DosText, WritersEndLinesInCrLfUnderTheDosRuleOnly)
{
    std::string many;
    std::string many_crlf;
    for (int i = 0; i < 200000; ++i) {  // several flushes of the buffer
        std::string n = std::to_string(i);
        many += n + "\n";
        many_crlf += n + "\r\n";
    }
    const crlf_case cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"a b \nc\n", "a b \r\nc\r\n"},
        {"\n\nname", "\r\n\r\nname"},
        {many, many_crlf},
    };
    for (const crlf_case& c : cases) {
        for (bool crlf : {true, false}) {
            std::string sink;
            output out;
            output_to_memory(&out, &sink, crlf);
            // In pieces that cross the buffer's end.
            for (std::size_t at = 0; at < c.written.size(); at += 4093)
                output_write(&out, c.written.data() + at, std::min<std::size_t>(4093, c.written.size() - at));
            EXPECT_TRUE(output_close(&out));
            EXPECT_EQ(sink, crlf ? c.crlf : c.written) << "crlf " << crlf;
        }
    }
    std::string dir = make_temp_dir();
    output out;
    ASSERT_TRUE(output_open(&out, (dir + "/t.txt").c_str(), true));
    output_write(&out, "a\nb\n", 4);
    ASSERT_TRUE(output_close(&out));
    EXPECT_EQ(read_file(dir + "/t.txt"), "a\r\nb\r\n");
}

std::string with_crlf(const std::string& text)
{
    std::string s;
    for (char c : text) {
        if (c == '\n')
            s += '\r';
        s += c;
    }
    return s;
}

// Both stages in process under the DOS rule: the model as read from a file
// under that rule, the polygon file written and read back, the triangle file.
struct dos_run {
    std::string pol;
    std::string raw;
};

dos_run run_stages_dos(const std::string& dir, const std::string& model)
{
    write_file(dir + "/m.obj", model);
    model_text text;
    EXPECT_EQ(read_model_file(&text, (dir + "/m.obj").c_str(), true), model_read::done);
    std::FILE* con = std::tmpfile();
    output pol;
    EXPECT_TRUE(output_open(&pol, (dir + "/m.pol").c_str(), true));
    conversion c;
    EXPECT_TRUE(plan_conversion(&c, con, text.data, text.size, "m", "m.pol", 1 << 12));
    pipeline p{};
    pipeline_start(&p, &c, 1, kept_budget);
    pipeline_write_polygons(&p, &pol, con);
    pipeline_stop(&p);
    EXPECT_TRUE(output_close(&pol));
    free_model_text(&text);

    line_reader in;
    EXPECT_TRUE(reader_open(&in, (dir + "/m.pol").c_str(), true));
    output raw;
    EXPECT_TRUE(output_open(&raw, (dir + "/m.raw").c_str(), true));
    polygon_source source;
    source_from_lines(&source, &in);
    triangulate_polygons(&source, &raw, con, false);
    reader_close(&in);
    EXPECT_TRUE(output_close(&raw));
    std::fclose(con);
    return dos_run{read_file(dir + "/m.pol"), read_file(dir + "/m.raw")};
}

TEST(DosText, ADosFileConvertsAsTheSameFileWithLfEndings)
{
    // The example house, as a DOS editor would have saved it, with what an
    // old tool left after the Ctrl-Z: nothing of that may reach the files.
    std::string house = read_file(std::string(ZOBRIX_SOURCE_DIR) + "/examples/house.obj");
    ASSERT_FALSE(house.empty());
    std::string model = with_crlf(house) + "\x1a" + "g junk\nv 9 9 9\nf 1/ 2/ 3/ 15/\n";
    dos_run r = run_stages_dos(make_temp_dir(), model);
    std::string fixtures = std::string(ZOBRIX_SOURCE_DIR) + "/tests/fixtures/";
    EXPECT_EQ(r.pol, with_crlf(read_file(fixtures + "house.pol")));
    EXPECT_EQ(r.raw, with_crlf(read_file(fixtures + "house.raw")));
}

}  // namespace
