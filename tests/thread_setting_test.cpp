// A ZOBRIX_THREADS that holds no count of threads is told on standard error
// and then ignored: the files and the console text are those of a run with
// the setting unset. The library counts its threads the same way and says
// nothing of it.

#include <zobrix/zobrix.h>

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const model_text =
    "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 1 0\nv 0 2 0\n"
    "g notched\nf 1/ 2/ 3/ 4/ 5/\n";

struct run_output {
    command_result r;
    std::vector<std::string> files;
};

// The command (zobrix, or another built one) on the model, with the setting
// as given (null: unset), and the files it leaves.
run_output run_with(const char* command, const std::vector<std::string>& args,
                    const std::vector<std::string>& outputs, const char* setting)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model_text);
    if (setting)
        setenv("ZOBRIX_THREADS", setting, 1);
    else
        unsetenv("ZOBRIX_THREADS");
    run_output o{run_program(dir, command, args), {}};
    unsetenv("ZOBRIX_THREADS");
    for (const std::string& name : outputs)
        o.files.push_back(read_file_if_any(dir + "/" + name));
    return o;
}

std::string complaint(const std::string& setting)
{
    return "ZOBRIX_THREADS=" + setting + " is ignored: it is not a whole number of threads from 1 to 256.\n";
}

TEST(ThreadSetting, ABadCountIsToldAndIgnored)
{
    struct command_case {
        const char* name;
        const char* command;
        std::vector<std::string> args, outputs;
    };
    const command_case commands[] = {
        {"zobrix", ZOBRIX_COMMAND, {"m"}, {"m.pol", "m.raw"}},
        {"zobrix-triangulate", ZOBRIX_TRIANGULATE_COMMAND, {"m.obj"}, {"m_tri.obj"}},
    };
    const char* const bad[] = {"abc", "0", "-3", "99999999999", "4x", "257", " 4", "+4", "4 ", "2.5"};
    // Set to nothing counts as not set: scripts pass an empty value for the
    // default.
    const char* const good[] = {"1", "4", "256", "007", ""};
    for (const command_case& c : commands) {
        const run_output unset = run_with(c.command, c.args, c.outputs, nullptr);
        ASSERT_EQ(unset.r.status, 0) << c.name << ": " << unset.r.out << unset.r.err;
        ASSERT_TRUE(unset.r.err.empty()) << c.name << ": " << unset.r.err;
        for (const char* setting : bad) {
            const run_output o = run_with(c.command, c.args, c.outputs, setting);
            const std::string what = std::string(c.name) + ", ZOBRIX_THREADS=\"" + setting + "\"";
            EXPECT_EQ(o.r.status, 0) << what;
            EXPECT_EQ(o.r.err, complaint(setting)) << what;
            EXPECT_TRUE(without_time(o.r.out) == without_time(unset.r.out)) << what << ": " << o.r.out;
            EXPECT_TRUE(o.files == unset.files) << what;
        }
        for (const char* setting : good) {
            const run_output o = run_with(c.command, c.args, c.outputs, setting);
            const std::string what = std::string(c.name) + ", ZOBRIX_THREADS=\"" + setting + "\"";
            EXPECT_EQ(o.r.status, 0) << what;
            EXPECT_EQ(o.r.err, "") << what;
            EXPECT_TRUE(without_time(o.r.out) == without_time(unset.r.out)) << what << ": " << o.r.out;
            EXPECT_TRUE(o.files == unset.files) << what;
        }
    }
}

// Everything the library writes on standard error while it cuts, with the
// setting bad.
TEST(ThreadSetting, TheLibrarySaysNothing)
{
    const std::vector<zobrix::point> vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 1, 0}, {0, 2, 0}};
    const std::vector<int> sizes = {5};
    const std::vector<int> corners = {0, 1, 2, 3, 4};
    std::FILE* caught = std::tmpfile();
    ASSERT_NE(caught, nullptr);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    dup2(fileno(caught), STDERR_FILENO);
    setenv("ZOBRIX_THREADS", "abc", 1);
    const std::size_t triangles = zobrix::cut_faces(vertices, sizes, corners).size();
    unsetenv("ZOBRIX_THREADS");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(triangles, 3u);
    EXPECT_EQ(read_and_close(caught), "");
}

}  // namespace
