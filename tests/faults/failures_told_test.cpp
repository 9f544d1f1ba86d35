// Failures a healthy machine never gives, made on purpose through the
// platform layer (failing_platform.cpp): a read or a close that fails, no
// memory for the model's text, any allocation of the run that throws, a
// thread that cannot start. The run goes in process, in a temporary folder,
// and must tell each failure with status 1 and close every file it opened,
// or, where the failure costs only speed (a thread), give the same bytes.

#include "app/pipeline.h"
#include "app/run.h"
#include "command_helpers.h"
#include "convert/conversion.h"
#include "planned_failures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct in_process_run {
    int status;
    bool allocation_failed;  // the allocation planned to fail did
    std::string out;
    std::string pol;  // missing_file when the file was not made
    std::string raw;
};

std::size_t open_files()
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        n += entry.is_symlink() ? 1 : 0;
    return n;
}

// What is to fail in a run.
struct failure_plan {
    long reads = 0, closes = 0, pages = 0, allocations = 0, renames = 0;
};

// The command's run, here: in dir, its standard output caught in a file,
// with the failures planned for the run itself only. Every file the run
// opened must be closed again, whatever failed.
in_process_run run_here(const std::string& dir, const char* threads, const failure_plan& plan = {})
{
    setenv("ZOBRIX_THREADS", threads, 1);
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0)
        std::abort();
    std::FILE* console = std::tmpfile();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(console), STDOUT_FILENO);
    const std::size_t files_before = open_files();

    char name[] = "zobrix", model[] = "m";
    char* argv[] = {name, model, nullptr};
    in_process_run r{};
    planned.reads.left = plan.reads;
    planned.closes.left = plan.closes;
    planned.pages.left = plan.pages;
    planned.renames.left = plan.renames;
    if (plan.allocations > 0)
        plan_allocation_failure(plan.allocations, true);
    r.status = run_zobrix(2, argv);
    r.allocation_failed = plan.allocations > 0 && allocation_failure_spent();
    plan_no_failures();

    const std::size_t files_after = open_files();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (chdir(here) != 0)
        std::abort();
    unsetenv("ZOBRIX_THREADS");
    EXPECT_EQ(files_after, files_before) << "a file was left open";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a file written aside was left: " << entry.path();
    r.out = read_and_close(console);
    r.pol = read_file_if_any(dir + "/m.pol");
    r.raw = read_file_if_any(dir + "/m.raw");
    return r;
}

// A model of some groups and a few hundred faces of 3 to 8 corners over a
// grid: on three threads its polygons make several pieces.
std::string grid_model(int faces)
{
    std::string s;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s += "v " + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string((x * y) % 3) + '\n';
    for (int f = 0; f < faces; ++f) {
        if (f % 60 == 0)
            s += "g part" + std::to_string(f / 60 % 4) + '\n';
        const int corners = 3 + f % 6, start = 1 + (f * 7) % 300;
        s += 'f';
        for (int k = 0; k < corners; ++k) {
            s += ' ';
            s += std::to_string(start + (k < corners / 2 ? k : 20 + corners - k));
            s += "/1/1";
        }
        s += '\n';
    }
    return s;
}

const char* const cube_model =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g bottom\nf 1/ 4/ 3/ 2/\ng top\nf 5/ 6/ 7/ 8/\n"
    "g sides\nf 1/ 2/ 6/ 5/\nf 2/ 3/ 7/ 6/\nf 3/ 4/ 8/ 7/\nf 4/ 1/ 5/ 8/\n";

in_process_run reference_run(const std::string& model, const char* threads)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    in_process_run r = run_here(dir, threads);
    EXPECT_EQ(r.status, 0);
    return r;
}

// The console text up to (not including) its line that starts with prefix.
std::string before_line(const std::string& out, const std::string& prefix)
{
    const std::size_t at = out.find("\n" + prefix);
    return at == std::string::npos ? out : out.substr(0, at + 1);
}

TEST(FailuresTold, ReadsClosesAndTheModelsMemory)
{
    const in_process_run whole = reference_run(cube_model, "1");
    const std::string title = before_line(whole.out, "\nReading");  // the two title lines
    const std::string converted = before_line(whole.out, "Converting");
    enum class left { nothing, polygons, both };
    const struct {
        const char* what;
        long reads, closes, pages;
        std::string console;
        left files;
    } rows[] = {
        {"the model file's first read fails", 1, 0, 0, title + "Error reading m.obj\n", left::nothing},
        {"the model file's read after its text fails", 2, 0, 0, title + "Error reading m.obj\n", left::nothing},
        {"the model file's close fails", 0, 1, 0, title + "Error reading m.obj\n", left::nothing},
        {"no memory for the model's text", 0, 0, 1, title + "Not enough memory to read m.obj\n", left::nothing},
        // A file whose close fails is not whole, and is not left; the
        // polygon file written whole is, where there was none before.
        {"the polygon file's close fails", 0, 2, 0, converted + "Error writing m.pol\n", left::nothing},
        {"the polygon file's close after reading fails", 0, 3, 0, whole.out + "Error reading m.pol\n",
         left::polygons},
        {"the triangle file's close fails", 0, 4, 0, whole.out + "Error writing m.raw\n", left::polygons},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_model);
        failure_plan plan;
        plan.reads = row.reads;
        plan.closes = row.closes;
        plan.pages = row.pages;
        const in_process_run r = run_here(dir, "1", plan);
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, row.console) << row.what;
        EXPECT_EQ(r.pol, row.files == left::nothing ? missing_file : whole.pol) << row.what;
        EXPECT_EQ(r.raw, row.files == left::both ? whole.raw : missing_file) << row.what;
    }
}

// The outputs take their places at the end, the polygon file first: a
// rename that fails is told, leaves no file written aside, and leaves the
// triangle file as it was. Where there was no triangle file, the polygon
// file placed before it stays, as after a triangle file that cannot be
// closed.
TEST(FailuresTold, ARenameThatFails)
{
    const in_process_run whole = reference_run(cube_model, "1");
    const char* const old_pol = "old polygons\n";
    const char* const old_raw = "old triangles\n";
    const struct {
        const char* what;
        long renames;
        bool earlier;
        const char* told;
        bool new_pol;
    } rows[] = {
        {"the polygon file's rename fails", 1, true, "Error writing m.pol\n", false},
        {"the triangle file's rename fails", 2, true, "Error writing m.raw\n", true},
        {"the polygon file's rename fails, no earlier files", 1, false, "Error writing m.pol\n", false},
        {"the triangle file's rename fails, no earlier files", 2, false, "Error writing m.raw\n", true},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_model);
        if (row.earlier) {
            write_file(dir + "/m.pol", old_pol);
            write_file(dir + "/m.raw", old_raw);
        }
        failure_plan plan;
        plan.renames = row.renames;
        const in_process_run r = run_here(dir, "1", plan);
        const std::string before_pol = row.earlier ? old_pol : missing_file;
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, whole.out + row.told) << row.what;
        EXPECT_EQ(r.pol, row.new_pol ? whole.pol : before_pol) << row.what;
        EXPECT_EQ(r.raw, row.earlier ? old_raw : missing_file) << row.what;
    }
}

// Every allocation of the run fails in turn, once: on one thread, and on
// three, where it may be a worker's (its piece's text, polygons or
// triangles) or the start of a thread. Each run ends with status 1 and a
// message naming what could not be done, after the console text of a whole
// run up to that point; or, when the allocation was a thread's start, with
// the whole run's files and text.
TEST(FailuresTold, EveryAllocationThatFailsIsTold)
{
    const std::string model = grid_model(400);
    for (const char* threads : {"1", "3"}) {
        const in_process_run whole = reference_run(model, threads);
        std::set<std::string> told;
        long completed = 0;
        long k = 1;
        for (;; ++k) {
            std::string dir = make_temp_dir();
            write_file(dir + "/m.obj", model);
            failure_plan plan;
            plan.allocations = k;
            const in_process_run r = run_here(dir, threads, plan);
            if (!r.allocation_failed) {
                // Past the run's last allocation: a whole run.
                EXPECT_EQ(r.status, 0);
                break;
            }
            const std::string what = std::string(threads) + " threads, allocation " + std::to_string(k);
            if (r.status == 0) {
                EXPECT_EQ(r.out, whole.out) << what;
                EXPECT_EQ(r.pol, whole.pol) << what;
                EXPECT_EQ(r.raw, whole.raw) << what;
                ++completed;
                continue;
            }
            ASSERT_EQ(r.status, 1) << what;
            const std::size_t last = r.out.rfind("Not enough memory to ");
            ASSERT_NE(last, std::string::npos) << what << ": " << r.out;
            const std::string before = r.out.substr(0, last), message = r.out.substr(last);
            EXPECT_EQ(whole.out.compare(0, before.size(), before), 0) << what << ": " << r.out;
            // The step the message names is the one the console shows.
            std::set<std::string> fitting = {"Not enough memory to write m.raw\n"};
            if (before.find("Converting polygons") == std::string::npos)
                fitting = {"Not enough memory to write m.pol\n", "Not enough memory to write m.raw\n"};
            if (before.find("\nReading") == std::string::npos)
                fitting = {"Not enough memory to start\n", "Not enough memory to read m.obj\n",
                           "Not enough memory to write m.pol\n"};
            EXPECT_TRUE(fitting.count(message)) << what << ": " << message;
            told.insert(message);
            if (::testing::Test::HasFailure())
                break;
        }
        std::printf("%s threads: %ld allocations failed in turn, %ld runs whole all the same\n", threads, k - 1,
                    completed);
        // The sweep reached every stage of the run.
        EXPECT_TRUE(told.count("Not enough memory to write m.pol\n")) << threads;
        EXPECT_TRUE(told.count("Not enough memory to write m.raw\n")) << threads;
        // On three threads some of the failures were threads' starts.
        if (std::string(threads) == "3") {
            EXPECT_GT(completed, 0);
        }
    }
}

// Threads that cannot start (no memory for their state): the pipeline goes
// on with those that did, or with none, and writes the bytes of one thread.
// The allocations of the calling thread fail in turn: the first are the
// pipeline's own (no memory to run at all, told by the run), then each
// thread's start.
TEST(PipelineFaults, AThreadThatCannotStartLeavesTheSameBytes)
{
    const std::string model = grid_model(400);
    auto make = [&](int threads, long failing, int* started, std::string* pol, std::string* raw) {
        pol->clear();
        raw->clear();
        std::FILE* con = std::tmpfile();
        conversion c;
        ASSERT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol", 1024));
        ASSERT_GT(piece_count(&c), 4u);
        pipeline p{};
        if (failing > 0)
            plan_allocation_failure(failing, false);
        try {
            *started = pipeline_start(&p, &c, threads, kept_budget);
        } catch (const std::bad_alloc&) {
            plan_no_failures();
            pipeline_stop(&p);
            std::fclose(con);
            *started = -1;
            return;
        }
        plan_no_failures();
        EXPECT_EQ(static_cast<std::size_t>(*started), p.workers.size());
        output out;
        output_to_memory(&out, pol);
        pipeline_write_polygons(&p, &out, con);
        output_close(&out);
        output_to_memory(&out, raw);
        progress prog = start_progress(con, false);
        pipeline_write_triangles(&p, &out, &prog);
        output_close(&out);
        pipeline_stop(&p);
        std::fclose(con);
    };
    int started = 0;
    std::string pol1, raw1;
    make(1, 0, &started, &pol1, &raw1);
    EXPECT_EQ(started, 0);
    std::string pol, raw;
    make(4, 0, &started, &pol, &raw);
    EXPECT_EQ(started, 4);  // the threads really start
    EXPECT_TRUE(pol == pol1 && raw == raw1);
    std::set<int> counts;
    for (long k = 1; k <= 12; ++k) {
        make(4, k, &started, &pol, &raw);
        counts.insert(started);
        if (started < 0)
            continue;
        EXPECT_TRUE(pol == pol1) << "allocation " << k << ", " << started << " threads started";
        EXPECT_TRUE(raw == raw1) << "allocation " << k << ", " << started << " threads started";
    }
    // Every count of threads from none to all but one was tried.
    EXPECT_TRUE(counts.count(0) && counts.count(1) && counts.count(2) && counts.count(3));
}

}  // namespace
