// The replacing output in process, on every platform (the end-to-end tests
// run only where the command can be started the POSIX way).

#include "command_helpers.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "io/replacing_file.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "platform/temp_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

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

#ifdef __linux__
TEST(ReplacingOutput, ANameWithNoRoomForATemporaryFileIsRefused)
{
    // A name so long that the temporary name beside it exceeds what the
    // system takes: written in place, a run that failed would leave a
    // fragment, so it is refused with the system's reason, and the file
    // there stays as it was.
    // Folders up to 3,990 bytes, then an own name of 99.
    std::string folder = make_temp_dir();
    while (folder.size() < 3990) {
        const std::size_t length = std::min<std::size_t>(200, 3990 - folder.size() - 1);
        folder.push_back('/');
        folder.append(length, 'd');
        ASSERT_TRUE(fs::create_directory(folder));
    }
    const std::string target = folder + "/" + std::string(99, 't');
    ASSERT_EQ(target.size(), 4090u);
    for (bool earlier : {false, true}) {
        if (earlier)
            write_file(target, "old\n");
        output o;
        errno = 0;
        EXPECT_FALSE(output_open(&o, target.c_str(), false));
        EXPECT_EQ(last_file_error(), std::strerror(ENAMETOOLONG));
        EXPECT_EQ(read_file_if_any(target), earlier ? "old\n" : missing_file);
        EXPECT_EQ(listing(folder), earlier ? std::set<std::string>{std::string(99, 't')} : std::set<std::string>{});
    }
}
#endif

// The temporary names a later run may remove when their process is gone:
// only the exact pattern, for the same target.
TEST(ReplacingOutput, TemporaryNamesAreKnownByTheirExactPattern)
{
    const std::string stem = temp_own_stem("out/m.raw");
    EXPECT_EQ(stem, ".m.raw.");
    EXPECT_EQ(temp_name("out/m.raw", 4711, "k3x9q0"), "out/.m.raw.4711.k3x9q0");
    const struct {
        const char* own;
        bool ours;
        std::uint64_t process;
    } rows[] = {
        {".m.raw.4711.k3x9q0", true, 4711},
        {".m.raw.1.000000", true, 1},
        {".m.raw.4711.k3x9q", false, 0},     // a tag of five
        {".m.raw.4711.k3x9q01", false, 0},   // of seven: 4711.k is no number
        {".m.raw.4711.K3x9q0", false, 0},    // an upper-case letter
        {".m.raw.0711.k3x9q0", false, 0},    // a leading zero
        {".m.raw..k3x9q0", false, 0},        // no number
        {".m.raw.47a1.k3x9q0", false, 0},
        {".m.pol.4711.k3x9q0", false, 0},    // another target's
        {"m.raw.4711.k3x9q0", false, 0},
        {".m.raw.lock", false, 0},
        {".m.raw.4711.k3x9q0.bak", false, 0},
    };
    for (const auto& row : rows) {
        std::uint64_t process = 0;
        EXPECT_EQ(temp_name_process(row.own, stem, &process), row.ours) << row.own;
        EXPECT_EQ(process, row.process) << row.own;
    }
    // Made by this process, its number in the name.
    const std::string dir = make_temp_dir();
    output o;
    ASSERT_TRUE(output_open(&o, (dir + "/m.raw").c_str(), false));
    std::uint64_t process = 0;
    EXPECT_TRUE(temp_name_process(fs::path(output_written_name(&o)).filename().string(), stem, &process));
    EXPECT_EQ(process, static_cast<std::uint64_t>(getpid()));
    output_discard(&o);
}

TEST(ReplacingOutput, TheInterruptsListHoldsEveryLiveNameAndNoOther)
{
    // More names than one block of the list holds, taken off out of order.
    const std::string tag = "list-test-" + std::to_string(reinterpret_cast<std::uintptr_t>(&tag)) + "-";
    std::set<std::string> live;
    for (int i = 0; i < 100; ++i) {
        temp_list_add(tag + std::to_string(i));
        live.insert(tag + std::to_string(i));
    }
    for (int i = 0; i < 100; i += 3) {
        temp_list_forget(tag + std::to_string(i));
        live.erase(tag + std::to_string(i));
    }
    std::set<std::string> listed;
    temp_cursor c = temp_list_start();
    while (const char* name = temp_list_next(&c)) {
        if (std::string(name).compare(0, tag.size(), tag) == 0) {
            EXPECT_TRUE(listed.insert(name).second) << name;
        }
    }
    EXPECT_EQ(listed, live);
    for (const std::string& name : live)
        temp_list_forget(name);
}

// A program that writes files without end keeps a list as long as the most
// files it had at once: forgotten entries, and their names' room, are taken
// again.
TEST(ReplacingOutput, TheInterruptsListTakesForgottenEntriesAgain)
{
    const std::string tag = "reuse-test-" + std::to_string(reinterpret_cast<std::uintptr_t>(&tag)) + "-";
    std::size_t capacity = 0;
    for (int i = 0; i < 100000; ++i) {
        // Two at once, as a run's two outputs, and names that grow.
        const std::string a = tag + std::to_string(i), b = tag + "b" + std::to_string(i);
        temp_list_add(a);
        temp_list_add(b);
        temp_list_forget(a);
        temp_list_forget(b);
        if (i == 0)
            capacity = temp_list_capacity();
    }
    EXPECT_EQ(temp_list_capacity(), capacity);
    temp_cursor c = temp_list_start();
    while (const char* name = temp_list_next(&c))
        EXPECT_NE(std::string(name).compare(0, tag.size(), tag), 0) << name;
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
