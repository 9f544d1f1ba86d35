// A run never destroys the last good result: outputs take their targets'
// places only when whole, the model is never written over, and an endless
// line costs no memory. End-to-end, in temporary folders.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const cube_obj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g bottom\nf 1/ 4/ 3/ 2/\n"
    "g top\nf 5/ 6/ 7/ 8/\n"
    "g sides\nf 1/ 2/ 6/ 5/\nf 2/ 3/ 7/ 6/\nf 3/ 4/ 8/ 7/\nf 4/ 1/ 5/ 8/\n";

// What a complete run on the cube writes and prints, from a folder of its own.
struct cube_run {
    std::string pol;
    std::string raw;
    std::string out;
};

const cube_run& cube()
{
    static const cube_run c = [] {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_obj);
        command_result r = run_command(dir, {"m"});
        EXPECT_EQ(r.status, 0);
        return cube_run{read_file(dir + "/m.pol"), read_file(dir + "/m.raw"), r.out};
    }();
    return c;
}

// Every name in the folder, hidden ones included.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The files a run found, as they were.
const char* const old_pol = "old polygons\n";
const char* const old_raw = "old triangles\n";

void write_earlier_outputs(const std::string& dir)
{
    write_file(dir + "/m.pol", old_pol);
    write_file(dir + "/m.raw", old_raw);
}

// Whether a temporary file whose name starts with the prefix stands in dir.
bool temp_file_there(const std::string& dir, const std::string& prefix)
{
    for (const std::string& name : listing(dir))
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Whether the command has not ended yet (it stays to be reaped).
bool still_running(const started_program& p)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// A model whose group listing fills the console's pipe while the polygon
// file is open: the command waits there until the pipe is read.
std::string many_groups_model()
{
    std::string s = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 20000; ++i)
        s += "g part" + std::to_string(i) + "\nf 1/ 2/ 3/\n";
    return s;
}

// A model whose progress numbers fill the pipe while the triangle file is
// open: two hundred thousand faces without corners, cheap to write and read.
std::string many_faces_model()
{
    std::string s = "v 0 0 0\ng a\n";
    for (int i = 0; i < 200000; ++i)
        s += "f\n";
    return s;
}

struct interrupt_case {
    const char* what;
    int signal;
    bool triangle_stage;  // else the conversion stage
    bool earlier_outputs;
    const char* threads;  // ZOBRIX_THREADS, or null
};

TEST(ReplaceOutputs, InterruptLeavesTheEarlierFilesAndNoOther)
{
    const interrupt_case cases[] = {
        {"Ctrl-C while the polygon file is written", SIGINT, false, true, nullptr},
        {"termination while the polygon file is written", SIGTERM, false, true, nullptr},
        {"hangup while the polygon file is written", SIGHUP, false, true, nullptr},
        {"Ctrl-C while the triangle file is written", SIGINT, true, true, nullptr},
        {"termination while the triangle file is written", SIGTERM, true, true, nullptr},
        {"hangup while the triangle file is written, two threads", SIGHUP, true, true, "2"},
        {"no earlier files: none are left", SIGINT, false, false, nullptr},
        {"no earlier files, in the triangle stage: none are left", SIGTERM, true, false, nullptr},
    };
    for (const interrupt_case& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", c.triangle_stage ? many_faces_model() : many_groups_model());
        if (c.earlier_outputs)
            write_earlier_outputs(dir);
        const std::set<std::string> before = listing(dir);
        if (c.threads)
            setenv("ZOBRIX_THREADS", c.threads, 1);
        started_program p = start_program(dir, ZOBRIX_COMMAND, {"m"});
        unsetenv("ZOBRIX_THREADS");
        // Its console's pipe unread, the command cannot end before this.
        const std::string temp = c.triangle_stage ? ".m.raw." : ".m.pol.";
        while (!temp_file_there(dir, temp) && still_running(p))
            usleep(1000);
        kill(p.pid, c.signal);
        command_result r = finish_program(&p);
        EXPECT_EQ(r.signal, c.signal) << c.what;
        EXPECT_EQ(listing(dir), before) << c.what;
        if (c.earlier_outputs) {
            EXPECT_EQ(read_file(dir + "/m.pol"), old_pol) << c.what;
            EXPECT_EQ(read_file(dir + "/m.raw"), old_raw) << c.what;
        }
    }
}

struct limit_case {
    const char* what;
    bool raw_fails;  // else the polygon file's writes fail
    bool earlier_outputs;
};

// A file size limit stands in for a full disk: the write past it fails,
// and is told, whether the command was started with the limit's signal
// ignored or at its default (which would end it without a word).
TEST(ReplaceOutputs, FailedWritesLeaveTheEarlierFiles)
{
    const limit_case cases[] = {
        {"polygon file cut short", false, true},
        {"triangle file cut short", true, true},
        {"polygon file cut short, no earlier files", false, false},
        {"triangle file cut short, no earlier files: the polygon file is made", true, false},
    };
    const cube_run& whole = cube();
    ASSERT_LT(whole.pol.size(), whole.raw.size());
    for (const limit_case& c : cases) {
        for (bool signal_default : {false, true}) {
            std::string dir = make_temp_dir();
            write_file(dir + "/m.obj", cube_obj);
            if (c.earlier_outputs)
                write_earlier_outputs(dir);
            std::set<std::string> after = listing(dir);
            const run_limits limit{0, whole.pol.size() - (c.raw_fails ? 0 : 1), 0, signal_default, false};
            command_result r = run_program_limited(dir, ZOBRIX_COMMAND, {"m"}, limit);
            const std::string what = std::string(c.what) + (signal_default ? ", SIGXFSZ at its default" : "");
            EXPECT_EQ(r.signal, 0) << what;
            EXPECT_EQ(r.status, 1) << what;
            std::string console = whole.out;
            if (!c.raw_fails)
                console.resize(console.find("Converting"));
            EXPECT_EQ(r.out, console + (c.raw_fails ? "Error writing m.raw\n" : "Error writing m.pol\n")) << what;
            if (c.earlier_outputs) {
                EXPECT_EQ(read_file(dir + "/m.pol"), old_pol) << what;
                EXPECT_EQ(read_file(dir + "/m.raw"), old_raw) << what;
            } else if (c.raw_fails) {
                EXPECT_EQ(read_file(dir + "/m.pol"), whole.pol) << what;
                after.insert("m.pol");
            }
            EXPECT_EQ(listing(dir), after) << what;
        }
    }
}

struct model_case {
    const char* what;
    std::vector<std::string> args;
    const char* link;    // made before the run, to m.obj
    bool hard;           // a hard link, else a symbolic one
    const char* console;
};

TEST(ReplaceOutputs, NothingIsWrittenOverTheModel)
{
    const model_case cases[] = {
        {"triangle file named as the model", {"m", "m.obj"}, nullptr, false,
         "Unable to open output file 'm.obj': it is the model file\n"},
        {"triangle file a hard link to the model", {"m", "h.raw"}, "h.raw", true,
         "Unable to open output file 'h.raw': it is the model file\n"},
        {"triangle file a symbolic link to the model", {"m", "s.raw"}, "s.raw", false,
         "Unable to open output file 's.raw': it is the model file\n"},
        {"polygon file a hard link to the model", {"m"}, "m.pol", true,
         "Cannot open output file m.pol: it is the model file!\n"},
        {"polygon file a symbolic link to the model", {"m"}, "m.pol", false,
         "Cannot open output file m.pol: it is the model file!\n"},
    };
    for (const model_case& c : cases) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_obj);
        if (c.link) {
            std::string link = dir + "/" + c.link;
            ASSERT_EQ(c.hard ? ::link((dir + "/m.obj").c_str(), link.c_str()) : symlink("m.obj", link.c_str()), 0);
        }
        const std::set<std::string> before = listing(dir);
        command_result r = run_command(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, std::string(title_text) + c.console) << c.what;
        EXPECT_EQ(read_file(dir + "/m.obj"), cube_obj) << c.what;
        EXPECT_EQ(listing(dir), before) << c.what;
    }
}

// A link stays and the file it ends at is replaced, beside itself.
TEST(ReplaceOutputs, SymbolicLinksStayAndTheirFilesAreReplaced)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    fs::create_directory(dir + "/kept");
    write_file(dir + "/kept/real.pol", old_pol);
    write_file(dir + "/kept/real.raw", old_raw);
    // An absolute link, and a relative one by way of another link.
    ASSERT_EQ(symlink((dir + "/kept/real.pol").c_str(), (dir + "/m.pol").c_str()), 0);
    ASSERT_EQ(symlink("kept/real.raw", (dir + "/kept-raw").c_str()), 0);
    ASSERT_EQ(symlink("kept-raw", (dir + "/m.raw").c_str()), 0);
    command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cube().out);
    EXPECT_EQ(fs::read_symlink(dir + "/m.pol").string(), dir + "/kept/real.pol");
    EXPECT_EQ(fs::read_symlink(dir + "/m.raw").string(), "kept-raw");
    EXPECT_EQ(read_file(dir + "/kept/real.pol"), cube().pol);
    EXPECT_EQ(read_file(dir + "/kept/real.raw"), cube().raw);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"m.obj", "m.pol", "m.raw", "kept", "kept-raw"}));
    EXPECT_EQ(listing(dir + "/kept"), (std::set<std::string>{"real.pol", "real.raw"}));
}

// A replaced file keeps its permission bits, set-user-ID, set-group-ID and
// sticky bits too; a new file gets what creating it always gave: everything
// the umask allows, under the umask of the tests and under a looser one.
TEST(ReplaceOutputs, ReplacedFilesKeepTheirPermissionBits)
{
    const struct {
        mode_t pol, raw;
    } kept[] = {{0600, 0751}, {04755, 02750}, {01644, 06711}};
    for (const auto& k : kept) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_obj);
        write_earlier_outputs(dir);
        ASSERT_EQ(chmod((dir + "/m.pol").c_str(), k.pol), 0);
        ASSERT_EQ(chmod((dir + "/m.raw").c_str(), k.raw), 0);
        command_result r = run_command(dir, {"m"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(dir + "/m.raw"), cube().raw);
        struct stat pol, raw;
        ASSERT_EQ(stat((dir + "/m.pol").c_str(), &pol), 0);
        ASSERT_EQ(stat((dir + "/m.raw").c_str(), &raw), 0);
        EXPECT_EQ(pol.st_mode & 07777, k.pol);
        EXPECT_EQ(raw.st_mode & 07777, k.raw);
    }

    const mode_t tests_mask = umask(0);
    for (mode_t mask : {tests_mask, mode_t{002}, mode_t{022}}) {
        umask(mask);
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", cube_obj);
        const int status = run_command(dir, {"m"}).status;
        umask(tests_mask);
        EXPECT_EQ(status, 0);
        struct stat pol, raw;
        ASSERT_EQ(stat((dir + "/m.pol").c_str(), &pol), 0);
        ASSERT_EQ(stat((dir + "/m.raw").c_str(), &raw), 0);
        EXPECT_EQ(pol.st_mode & 07777, 0666u & ~mask) << "umask " << mask;
        EXPECT_EQ(raw.st_mode & 07777, 0666u & ~mask) << "umask " << mask;
    }
}

// What is not a plain file is written where it is: a pipe, standard output
// (reached through a link, since the command adds ".raw" to a name without
// a dot; also when standard output is a file).
TEST(ReplaceOutputs, PipesAndStandardOutputAreWrittenInPlace)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    ASSERT_EQ(mkfifo((dir + "/m.raw").c_str(), 0644), 0);
    started_program p = start_program(dir, ZOBRIX_COMMAND, {"m"});
    std::string raw;
    {
        std::ifstream fifo(dir + "/m.raw", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(fifo), std::istreambuf_iterator<char>());
    }
    command_result r = finish_program(&p);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(raw, cube().raw);
    struct stat st;
    ASSERT_EQ(lstat((dir + "/m.raw").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(listing(dir), (std::set<std::string>{"m.obj", "m.pol", "m.raw"}));

    // The console waits in its buffer until the command ends.
    dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    ASSERT_EQ(symlink("/dev/stdout", (dir + "/m.raw").c_str()), 0);
    r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cube().raw + cube().out);

    // A file the shell appends to: the triangle file's name opens it afresh,
    // from its start. Replaced, it would hold the triangles alone.
    dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    ASSERT_EQ(symlink("/dev/stdout", (dir + "/m.raw").c_str()), 0);
    std::string line = "cd '" + dir + "' && " + command_for_shell() + " m >> out.txt";
    EXPECT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(read_file(dir + "/out.txt"), cube().raw + cube().out);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"m.obj", "m.pol", "m.raw", "out.txt"}));
}

// The importer's parts take their places only when every one is whole.
TEST(ReplaceOutputs, ImportedPartsReplaceTheEarlierOnesOnlyWhenAllAreWhole)
{
    // Two parts: more vertices than one model of the dialect holds.
    std::string model;
    const int vertices = 33000;
    for (int i = 0; i < vertices; ++i)
        model += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
    for (int i = 1; i + 2 <= vertices; ++i)
        model += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    const char* const old_part = "# zobrix-import of old.obj\nold part\n";

    for (bool fails : {true, false}) {
        std::string dir = make_temp_dir();
        write_file(dir + "/big.obj", model);
        write_file(dir + "/big_z_1.obj", old_part);
        ASSERT_EQ(chmod((dir + "/big_z_1.obj").c_str(), 0640), 0);
        fs::create_directory(dir + "/kept");
        write_file(dir + "/kept/part2.obj", old_part);
        ASSERT_EQ(symlink("kept/part2.obj", (dir + "/big_z_2.obj").c_str()), 0);
        const run_limits limit{0, fails ? 1000u : 0u, 0, true, false};
        command_result r = run_program_limited(dir, ZOBRIX_IMPORT_COMMAND, {"big.obj"}, limit);
        EXPECT_EQ(listing(dir), (std::set<std::string>{"big.obj", "big_z_1.obj", "big_z_2.obj", "kept"}));
        EXPECT_EQ(listing(dir + "/kept"), std::set<std::string>{"part2.obj"});
        EXPECT_EQ(fs::read_symlink(dir + "/big_z_2.obj").string(), "kept/part2.obj");
        if (fails) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "Error writing big_z_1.obj\n");
            EXPECT_EQ(read_file(dir + "/big_z_1.obj"), old_part);
            EXPECT_EQ(read_file(dir + "/kept/part2.obj"), old_part);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file(dir + "/big_z_1.obj").substr(0, 42), "# zobrix-import of big.obj, part 1 of 2\nv ");
        EXPECT_EQ(read_file(dir + "/kept/part2.obj").substr(0, 42), "# zobrix-import of big.obj, part 2 of 2\nv ");
        struct stat st;
        ASSERT_EQ(stat((dir + "/big_z_1.obj").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// The peak memory of a command reading /dev/zero, once it has read that many
// bytes; then the command is stopped. Linux only (/proc).
long long peak_kib_after_reading(const std::string& dir, const std::string& command,
                                 const std::vector<std::string>& args, long long bytes)
{
    // As an ordinary user: a run that took the device for a plain file
    // could not put another in its place.
    started_program p = start_program(dir, command, args, run_limits{0, 0, 0, false, true});
    std::string proc = "/proc/" + std::to_string(p.pid);
    long long peak = -1;
    while (still_running(p)) {
        std::ifstream io(proc + "/io");
        std::string key;
        long long value = -1;
        while (io >> key >> value && key != "rchar:")
            ;
        if (!io)
            break;  // ended
        if (value >= bytes) {
            std::ifstream status(proc + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.compare(0, 6, "VmHWM:") == 0)
                    peak = std::atoll(line.c_str() + 6);
            break;
        }
        usleep(1000);
    }
    kill(p.pid, SIGKILL);
    finish_program(&p);
    return peak;
}

TEST(ReplaceOutputs, EndlessNulLineCostsNoMemory)
{
    if (access("/dev/zero", R_OK) != 0 || access("/proc/self/io", R_OK) != 0)
        GTEST_SKIP() << "no /dev/zero or /proc here";
    const long long read_bytes = 512ll << 20;
    const long long limit_kib = 200 << 10;
    // The triangle stage reads the polygon file written to /dev/zero back
    // from there: NUL bytes without end, one line.
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/m.pol").c_str()), 0);
    long long peak = peak_kib_after_reading(dir, ZOBRIX_COMMAND, {"m"}, read_bytes);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, limit_kib);

    dir = make_temp_dir();
    ASSERT_EQ(symlink("/dev/zero", (dir + "/t.raw").c_str()), 0);
    peak = peak_kib_after_reading(dir, ZOBRIX_VIEW_COMMAND, {"t.raw"}, read_bytes);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, limit_kib);
}

}  // namespace
