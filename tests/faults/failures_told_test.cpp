// Failures a healthy machine never gives, made on purpose through the
// platform layer (failing_platform.cpp): a read or a close that fails, no
// memory for the model's text, any allocation of the run that throws, a
// thread that cannot start, no file beside an output, a rename that fails
// part way, a signal between two renames. The run goes in process, in a
// temporary folder (in a child process where a signal is to end it), and
// must tell each failure with status 1 and close every file it opened,
// leaving each earlier output whole, or, where the failure costs only speed
// (a thread), give the same bytes.

#include "app/pipeline.h"
#include "app/run.h"
#include "command_helpers.h"
#include "convert/conversion.h"
#include "io/output.h"
#include "planned_failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct in_process_run {
    int status;
    bool allocation_failed;  // the allocation planned to fail did
    std::string out;
    std::string err;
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
    long creates = 0, links = 0;
    int create_error = ENOSPC;
};

void set_plan(const failure_plan& plan)
{
    planned.reads.left = plan.reads;
    planned.closes.left = plan.closes;
    planned.pages.left = plan.pages;
    planned.renames.left = plan.renames;
    planned.creates.left = plan.creates;
    planned.links.left = plan.links;
    planned.create_error = plan.create_error;
    if (plan.allocations > 0)
        plan_allocation_failure(plan.allocations, true);
}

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
    std::FILE* errors = std::tmpfile();
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
    dup2(fileno(console), STDOUT_FILENO);
    dup2(fileno(errors), STDERR_FILENO);
    const std::size_t files_before = open_files();

    char name[] = "zobrix", model[] = "m";
    char* argv[] = {name, model, nullptr};
    in_process_run r{};
    set_plan(plan);
    r.status = run_zobrix(2, argv);
    r.allocation_failed = plan.allocations > 0 && allocation_failure_spent();
    plan_no_failures();

    const std::size_t files_after = open_files();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved);
    close(saved_err);
    if (chdir(here) != 0)
        std::abort();
    unsetenv("ZOBRIX_THREADS");
    EXPECT_EQ(files_after, files_before) << "a file was left open";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a file written aside was left: " << entry.path();
    r.out = read_and_close(console);
    r.err = read_and_close(errors);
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

// The outputs take their places together at the end, the polygon file
// first: a rename that fails is told, with its reason and what was put
// back; the polygon file already renamed is put back from the earlier file
// kept beside it (a hard link, or a copy where links fail), or removed
// again where there was none, and nothing written aside is left.
TEST(FailuresTold, ARenameThatFailsPutsBackWhatWasRenamed)
{
    const in_process_run whole = reference_run(cube_model, "1");
    const char* const old_pol = "old polygons\n";
    const char* const old_raw = "old triangles\n";
    const struct {
        const char* what;
        long renames, links;
        bool earlier;
        const char* told;
        const char* err;
    } rows[] = {
        {"the polygon file's rename fails", 1, 0, true, "Error writing m.pol\n",
         "m.pol: Invalid cross-device link\n"},
        {"the triangle file's rename fails", 2, 0, true, "Error writing m.raw\n",
         "m.raw: Invalid cross-device link\nPut back as before: m.pol.\n"},
        {"the triangle file's rename fails, no hard links", 2, 1, true, "Error writing m.raw\n",
         "m.raw: Invalid cross-device link\nPut back as before: m.pol.\n"},
        {"the polygon file's rename fails, no earlier files", 1, 0, false, "Error writing m.pol\n",
         "m.pol: Invalid cross-device link\n"},
        {"the triangle file's rename fails, no earlier files", 2, 0, false, "Error writing m.raw\n",
         "m.raw: Invalid cross-device link\nRemoved again, as there was none before: m.pol.\n"},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_model);
        if (row.earlier) {
            write_file(dir + "/m.pol", old_pol);
            write_file(dir + "/m.raw", old_raw);
            ASSERT_EQ(chmod((dir + "/m.pol").c_str(), 0640), 0);
        }
        failure_plan plan;
        plan.renames = row.renames;
        plan.links = row.links;
        const in_process_run r = run_here(dir, "1", plan);
        const std::string before_pol = row.earlier ? old_pol : missing_file;
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, whole.out + row.told) << row.what;
        EXPECT_EQ(r.err, row.err) << row.what;
        EXPECT_EQ(r.pol, before_pol) << row.what;
        EXPECT_EQ(r.raw, row.earlier ? old_raw : missing_file) << row.what;
        struct stat st;
        if (row.earlier && stat((dir + "/m.pol").c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 07777, 0640u) << row.what;
        }
    }
}

// Where no file can be made beside an output (no free inode, a folder that
// may not be written: here the platform's call to make it fails, as it
// would as root too), the run fails with the reason and writes nothing in
// place: the earlier file stays whole.
TEST(FailuresTold, NoFileBesideAnOutputLeavesItAsItWas)
{
    const in_process_run whole = reference_run(cube_model, "1");
    const std::string title = before_line(whole.out, "\nReading");
    const struct {
        const char* what;
        long creates;
        int error;
        std::string console;
        const char* err;
        bool new_pol;  // the polygon file made where there was none
    } rows[] = {
        {"no inode for the polygon file's", 1, ENOSPC, title + "Cannot open output file m.pol!\n",
         "m.pol: No space left on device\n", false},
        {"no leave to write the folder, for the polygon file's", 1, EACCES,
         title + "Cannot open output file m.pol!\n", "m.pol: Permission denied\n", false},
        {"no inode for the triangle file's", 2, ENOSPC,
         before_line(whole.out, "Converting") + "Unable to open output file 'm.raw'\n",
         "m.raw: No space left on device\n", true},
    };
    for (bool earlier : {true, false})
        for (const auto& row : rows) {
            const std::string what = std::string(row.what) + (earlier ? "" : ", no earlier files");
            std::string dir = make_temp_dir();
            write_file(dir + "/m.obj", cube_model);
            if (earlier) {
                write_file(dir + "/m.pol", "old polygons\n");
                write_file(dir + "/m.raw", "old triangles\n");
            }
            failure_plan plan;
            plan.creates = row.creates;
            plan.create_error = row.error;
            const in_process_run r = run_here(dir, "1", plan);
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(r.out, row.console) << what;
            EXPECT_EQ(r.err, row.err) << what;
            EXPECT_EQ(r.pol, earlier ? "old polygons\n" : row.new_pol ? whole.pol : missing_file) << what;
            EXPECT_EQ(r.raw, earlier ? "old triangles\n" : missing_file) << what;
        }
}

// Where the earlier polygon file can be neither linked nor copied, nothing
// is renamed: both earlier files stay, and the message says why.
TEST(FailuresTold, AnEarlierFileThatCannotBeKeptStopsThePlacing)
{
    const in_process_run whole = reference_run(cube_model, "1");
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_model);
    write_file(dir + "/m.pol", "old polygons\n");
    write_file(dir + "/m.raw", "old triangles\n");
    failure_plan plan;
    plan.links = 1;
    plan.creates = 3;  // the polygon file's, the triangle file's, then the copy's
    const in_process_run r = run_here(dir, "1", plan);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, whole.out + "Error writing m.pol\n");
    EXPECT_EQ(r.err, "m.pol: no copy of its earlier file can be kept beside it: No space left on device\n");
    EXPECT_EQ(r.pol, "old polygons\n");
    EXPECT_EQ(r.raw, "old triangles\n");
}

// A termination request between the two renames waits until both files are
// in place: the run then ends by it, leaving the new pair whole, never a new
// polygon file beside the old triangle file. In a child process, which the
// signal ends.
TEST(FailuresTold, ASignalBetweenTheRenamesLeavesAWholePair)
{
    const std::string grid = grid_model(400);
    const in_process_run whole = reference_run(grid, "1");
    // On three threads the signal may come to a worker, whose handler holds
    // it back as well.
    for (const char* threads : {"1", "3"})
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", grid);
        write_file(dir + "/m.pol", "old polygons\n");
        write_file(dir + "/m.raw", "old triangles\n");
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            if (chdir(dir.c_str()) != 0)
                _exit(3);
            setenv("ZOBRIX_THREADS", threads, 1);
            planned.signal_at_rename = sig;
            planned.rename_signals.left = 2;
            char name[] = "zobrix", model[] = "m";
            char* argv[] = {name, model, nullptr};
            _exit(run_zobrix(2, argv) == 0 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string what = std::string(threads) + " threads, signal " + std::to_string(sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
        EXPECT_EQ(read_file_if_any(dir + "/m.pol"), whole.pol) << what;
        EXPECT_EQ(read_file_if_any(dir + "/m.raw"), whole.raw) << what;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left: " << entry.path();
    }
}

// The same with the signal taken by another thread of the process, one that
// does not block it: its handler holds it back until the outputs are placed.
TEST(FailuresTold, ASignalOnAnotherThreadWaitsForThePlacing)
{
    for (int sig : {SIGTERM, SIGINT}) {
        std::string dir = make_temp_dir();
        write_file(dir + "/a", "old a");
        write_file(dir + "/b", "old b");
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            output outs[2];
            output* each[] = {&outs[0], &outs[1]};
            for (int k = 0; k < 2; ++k) {
                const std::string name = dir + (k == 0 ? "/a" : "/b");
                if (!output_open(&outs[k], name.c_str(), false))
                    _exit(3);
                output_write(&outs[k], "new", 3);
                if (!output_close_aside(&outs[k]))
                    _exit(3);
            }
            // A thread that only waits, every signal open to it.
            std::thread waiting([] {
                for (;;)
                    pause();
            });
            waiting.detach();
            planned.signal_at_rename = sig;
            planned.rename_signals.left = 2;
            placing_result r;
            const bool placed = output_place_all(each, 2, true, nullptr, &r);
            // The signal ends the process as the hold is let go; this thread
            // may still get here before the other has ended it.
            for (;;)
                pause();
            _exit(placed ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": status " << status;
        EXPECT_EQ(read_file_if_any(dir + "/a"), "new") << sig;
        EXPECT_EQ(read_file_if_any(dir + "/b"), "new") << sig;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left: " << entry.path();
    }
}

// Several outputs, as the importer's parts: a rename that fails part way
// puts back every one renamed before it and discards the rest; a hard link
// that fails is made up for by a copy.
TEST(FailuresTold, PartsPlacedAsOneStep)
{
    const struct {
        const char* what;
        long renames, links;
        std::vector<bool> earlier;
        const char* note;
    } rows[] = {
        {"the third of four fails", 3, 0, {true, true, true, true}, "Put back as before: @p1 and @p2."},
        {"the third of four fails, the first new", 3, 0, {false, true, true, true},
         "Put back as before: @p2. Removed again, as there was none before: @p1."},
        {"the fourth fails, no hard links", 4, 1, {true, true, true, true}, "Put back as before: @p1, @p2 and @p3."},
        {"the first fails", 1, 0, {true, true, true, true}, ""},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        std::vector<output> outs(4);
        std::vector<output*> each;
        std::vector<std::string> names;
        for (int k = 0; k < 4; ++k) {
            names.push_back(dir + "/p" + std::to_string(k + 1));
            if (row.earlier[static_cast<std::size_t>(k)])
                write_file(names.back(), "old " + std::to_string(k + 1));
            ASSERT_TRUE(output_open(&outs[static_cast<std::size_t>(k)], names.back().c_str(), false));
            const std::string text = "new " + std::to_string(k + 1);
            output_write(&outs[static_cast<std::size_t>(k)], text.data(), text.size());
            ASSERT_TRUE(output_close_aside(&outs[static_cast<std::size_t>(k)]));
            each.push_back(&outs[static_cast<std::size_t>(k)]);
        }
        failure_plan plan;
        plan.renames = row.renames;
        plan.links = row.links;
        set_plan(plan);
        placing_result r;
        const bool placed = output_place_all(each.data(), 4, true, nullptr, &r);
        plan_no_failures();
        EXPECT_FALSE(placed) << row.what;
        EXPECT_EQ(r.failed, names[static_cast<std::size_t>(row.renames - 1)]) << row.what;
        EXPECT_EQ(r.reason, "Invalid cross-device link") << row.what;
        std::string note;
        for (const char* c = row.note; *c; ++c)
            note += *c == '@' ? dir + "/" : std::string(1, *c);
        EXPECT_EQ(r.note, note) << row.what;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(read_file_if_any(names[k]), row.earlier[k] ? "old " + std::to_string(k + 1) : missing_file)
                << row.what << ", p" << k + 1;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << row.what << ": left " << entry.path();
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
