// The command under the machine's limits, end to end: too little memory,
// no thread allowed to start. Every run ends with status 0 and the files of
// an unlimited run, or with status 1 and a message naming what could not
// be done; never killed by a signal, never with a file that passes for whole.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A model of about a megabyte and a half: big enough for threads and pieces.
std::string sizeable_model()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_int_distribution<int> pick(1, 2000);
    std::string s;
    char line[96];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", coord(rng), coord(rng), coord(rng));
        s += line;
    }
    for (int f = 0; f < 40000; ++f) {
        if (f % 5000 == 0)
            s += "g part" + std::to_string(f / 5000) + "\n";
        std::snprintf(line, sizeof line, "f %d/1 %d/1 %d/1 %d/1\n", pick(rng), pick(rng), pick(rng), pick(rng));
        s += line;
    }
    return s;
}

struct run_output {
    command_result r;
    std::string pol, raw;
};

run_output run_limited(const std::string& model, const char* threads, const run_limits& limits)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    setenv("ZOBRIX_THREADS", threads, 1);
    run_output o{run_program_limited(dir, ZOBRIX_COMMAND, {"m"}, limits), "", ""};
    unsetenv("ZOBRIX_THREADS");
    o.pol = read_file_if_any(dir + "/m.pol");
    o.raw = read_file_if_any(dir + "/m.raw");
    return o;
}

// From too little memory to start at all up to enough for the whole run, in
// steps of 2 MiB, on four threads (whose stacks take memory too): each run
// is whole or tells what it could not do. The steps pass through every part
// of the run.
TEST(Limits, NoMemoryIsToldWithStatusOne)
{
    if (!address_space_limits_work())
        GTEST_SKIP() << "a limit on address space cannot be tried here";
    const std::string model = sizeable_model();
    const run_output whole = run_limited(model, "4", {});
    ASSERT_EQ(whole.r.status, 0);
    std::set<std::string> told;
    bool completed = false;
    for (unsigned long long mib = 4; mib <= 1024 && !completed; mib += 2) {
        const run_output o = run_limited(model, "4", {mib << 20, 0, 0, false, false});
        const std::string what = std::to_string(mib) + " MiB";
        if (o.r.status == 0) {
            EXPECT_TRUE(o.r.out == whole.r.out) << what;
            EXPECT_TRUE(o.pol == whole.pol) << what;
            EXPECT_TRUE(o.raw == whole.raw) << what;
            completed = true;
            continue;
        }
        // Too little to start the program itself: the system says so, not
        // the command.
        if (o.r.out.empty())
            continue;
        ASSERT_EQ(o.r.status, 1) << what << ": " << o.r.out;
        const std::size_t at = o.r.out.rfind("Not enough memory to ");
        ASSERT_NE(at, std::string::npos) << what << ": " << o.r.out;
        EXPECT_EQ(whole.r.out.compare(0, at, o.r.out, 0, at), 0) << what << ": " << o.r.out;
        told.insert(o.r.out.substr(at));
    }
    EXPECT_TRUE(completed);
    for (const std::string& t : told)
        std::printf("told: %s", t.c_str());
    EXPECT_FALSE(told.empty());
}

// No thread may start (the user's processes are limited to those it has):
// the run is made on the calling thread alone, with the same bytes.
TEST(Limits, ThreadsThatCannotStartGiveTheSameBytes)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer starts a thread of its own";
#endif
    if (!address_space_limits_work())
        GTEST_SKIP() << "the emulator starts threads of its own";
    const std::string model = sizeable_model();
    const run_output one = run_limited(model, "1", {});
    ASSERT_EQ(one.r.status, 0);
    const run_output o = run_limited(model, "4", {0, 0, 1, false, false});
    EXPECT_EQ(o.r.status, 0);
    EXPECT_TRUE(o.r.out == one.r.out);
    EXPECT_TRUE(o.pol == one.pol);
    EXPECT_TRUE(o.raw == one.raw);
}

}  // namespace
