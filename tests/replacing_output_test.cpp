// The replacing output in process, on every platform (the end-to-end tests
// run only where the command can be started the POSIX way).

#include "command_helpers.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/replacing_file.h"
#include "platform/files.h"
#include "platform/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

void write_text(output* o, const std::string& text)
{
    output_write(o, text.data(), text.size());
}

TEST(ReplacingOutput, TheTargetChangesOnlyWhenTheFileIsPlaced)
{
    for (bool earlier : {false, true}) {
        const std::string dir = make_temp_dir();
        const std::string target = dir + "/t.raw";
        if (earlier)
            write_file(target, "old\n");
        output o;
        ASSERT_TRUE(output_open(&o, target.c_str(), false));
        EXPECT_EQ(output_replaces_a_file(&o), earlier);
        write_text(&o, "new\n");
        ASSERT_TRUE(output_close_aside(&o));
        // Whole, beside the target, which is as it was.
        EXPECT_EQ(read_file(output_written_name(&o)), "new\n");
        EXPECT_NE(fs::path(output_written_name(&o)).filename(), "t.raw");
        EXPECT_EQ(file_exists(target), earlier);
        EXPECT_EQ(listing(dir).size(), earlier ? 2u : 1u);
        ASSERT_TRUE(output_place(&o));
        EXPECT_EQ(read_file(target), "new\n");
        EXPECT_EQ(listing(dir), std::set<std::string>{"t.raw"});
    }
}

TEST(ReplacingOutput, DiscardedOrCutShortTheEarlierFileStays)
{
    const std::string dir = make_temp_dir();
    const std::string target = dir + "/t.raw";
    write_file(target, "old\n");

    // Discarded after it was written whole, or while it is being written.
    for (bool closed : {true, false}) {
        output o;
        ASSERT_TRUE(output_open(&o, target.c_str(), false));
        write_text(&o, "new\n");
        if (closed) {
            ASSERT_TRUE(output_close_aside(&o));
        }
        output_discard(&o);
        EXPECT_EQ(read_file(target), "old\n");
        EXPECT_EQ(listing(dir), std::set<std::string>{"t.raw"});
    }

    // What an interrupt does to every file still being written, or written
    // aside and being read: gone once the process lets go of it (on Windows
    // an open file is removed then).
    output o, p;
    ASSERT_TRUE(output_open(&o, target.c_str(), false));
    write_text(&o, "new\n");
    output_flush(&o);
    ASSERT_TRUE(output_open(&p, (dir + "/t.pol").c_str(), false));
    write_text(&p, "new\n");
    ASSERT_TRUE(output_close_aside(&p));
    line_reader in;
    ASSERT_TRUE(reader_open(&in, output_written_name(&p), false));
    temp_files_remove_all();
    file_close(o.fd);
    o.fd = -1;
    reader_close(&in);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(listing(dir), std::set<std::string>{"t.raw"});
    output_discard(&o);
    output_discard(&p);
}

TEST(ReplacingOutput, AFolderCannotBeWritten)
{
    const std::string dir = make_temp_dir();
    fs::create_directory(dir + "/t.raw");
    output o;
    EXPECT_FALSE(output_open(&o, (dir + "/t.raw").c_str(), false));
    EXPECT_FALSE(output_open(&o, (dir + "/missing/t.raw").c_str(), false));
    EXPECT_EQ(listing(dir), std::set<std::string>{"t.raw"});
}

struct target_case {
    const char* a;
    const char* b;
    bool a_exists;
    bool b_exists;
    bool same;
};

TEST(ReplacingOutput, TellsWhenTwoNamesLeadToOneFile)
{
    const target_case cases[] = {
        {"t.raw", "t.raw", false, false, true},
        {"t.raw", "./t.raw", false, false, true},
        {"t.raw", "sub/../t.raw", false, false, true},
        {"t.raw", "t.pol", false, false, false},
        {"t.raw", "sub/t.raw", false, false, false},
        {"t.raw", "./t.raw", true, true, true},
        {"t.raw", "t.pol", true, true, false},
        {"t.raw", "t.pol", true, false, false},
#ifdef _WIN32
        {"t.raw", "T.RAW", false, false, true},
        {"t.raw", "sub\\..\\T.raw", true, true, true},
#else
        {"t.raw", "T.RAW", false, false, false},
#endif
    };
    for (const target_case& c : cases) {
        const std::string dir = make_temp_dir() + "/";
        fs::create_directory(dir + "sub");
        if (c.a_exists)
            write_file(dir + c.a, "a");
        if (c.b_exists && !fs::exists(dir + c.b))
            write_file(dir + c.b, "b");
        EXPECT_EQ(same_target(dir + c.a, dir + c.b), c.same) << c.a << " and " << c.b;
    }
}

}  // namespace
