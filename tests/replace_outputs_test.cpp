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
            // The importer's errors go to standard error.
            EXPECT_EQ(r.err, "Error writing big_z_1.obj\n");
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

// A model of the given vertices over faces in file order, which the
// importer cuts into parts of 32,767 vertices.
std::string strip_model(int vertices)
{
    std::string model;
    for (int i = 0; i < vertices; ++i)
        model += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
    for (int i = 1; i + 2 <= vertices; ++i)
        model += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    return model;
}

std::string first_line(const std::string& path)
{
    const std::string text = read_file_if_any(path);
    return text.substr(0, text.find('\n'));
}

// Runs at once to the same names each leave a whole set: the later waits
// for the earlier to put its parts in place. Ten imports of ten models, of
// three parts each, to one name: the three parts on disk always come from
// one run, and nothing else is left.
TEST(ReplaceOutputs, ImportsAtOnceToOneNameLeaveAWholeSet)
{
    const std::string model = strip_model(70000);
    for (int trial = 0; trial < 10; ++trial) {
        std::string dir = make_temp_dir();
        std::set<std::string> expected;
        std::vector<started_program> runs;
        for (char k = '0'; k <= '9'; ++k) {
            const std::string name = std::string("m") + k + ".obj";
            write_file(dir + "/" + name, model);
            expected.insert(name);
        }
        for (const std::string& name : expected)
            runs.push_back(start_program(dir, ZOBRIX_IMPORT_COMMAND, {name, "out"}));
        for (started_program& p : runs)
            EXPECT_EQ(finish_program(&p).status, 0) << "trial " << trial;
        const std::string head = first_line(dir + "/out_1.obj");
        ASSERT_EQ(head.compare(0, 20, "# zobrix-import of m"), 0) << head;
        const std::string of = head.substr(0, head.find(", part"));
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(first_line(dir + "/out_" + std::to_string(k) + ".obj"), of + ", part " + std::to_string(k) + " of 3")
                << "trial " << trial;
        expected.insert({"out_1.obj", "out_2.obj", "out_3.obj"});
        EXPECT_EQ(listing(dir), expected) << "trial " << trial;
        if (::testing::Test::HasFailure())
            break;
    }
}

// An import in fewer parts than an earlier one removes the earlier parts
// past its own, each known by its first line as a part of a set of more;
// a file of the user's of such a name stays. The summary names them.
TEST(ReplaceOutputs, AnImportInFewerPartsRemovesTheEarlierOnesLeft)
{
    const struct {
        const char* what;
        int vertices;  // of the new model: 1 or 2 parts
        std::vector<std::pair<std::string, std::string>> earlier;  // name, first line
        std::set<std::string> left;  // of the earlier files
        const char* told;
    } rows[] = {
        {"one part after five", 10,
         {{"out_1.obj", "# zobrix-import of old.obj, part 1 of 5"},
          {"out_2.obj", "# zobrix-import of old.obj, part 2 of 5"},
          {"out_3.obj", "# zobrix-import of old.obj, part 3 of 5"},
          {"out_4.obj", "# zobrix-import of old.obj, part 4 of 5"},
          {"out_5.obj", "# zobrix-import of old.obj, part 5 of 5"}},
         {},
         "Removed out_1.obj, out_2.obj, out_3.obj, out_4.obj and out_5.obj, parts of an earlier import in more parts.\n"},
        {"two parts after four, a model of the user's past them", 33000,
         {{"out_1.obj", "# zobrix-import of old.obj, part 1 of 4"},
          {"out_3.obj", "# zobrix-import of a, part 2 of 7.obj, part 3 of 4"},
          {"out_4.obj", "# zobrix-import of old.obj, part 4 of 4\r"},
          {"out_5.obj", "# my own model"}},
         {"out_5.obj"},
         "Removed out_3.obj and out_4.obj, parts of an earlier import in more parts.\n"},
        {"two parts after two, and files past them that are no such parts", 33000,
         {{"out_1.obj", "# zobrix-import of old.obj, part 1 of 2"},
          {"out_3.obj", "# zobrix-import of old.obj, part 4 of 4"},  // not its own number
          {"out_4.obj", "# zobrix-import of old.obj, part 4 of 3"},
          {"out_5.obj", "# zobrix-import of old.obj"}},
         {"out_3.obj", "out_4.obj", "out_5.obj"},
         ""},
        {"one part after three, the third not a part", 10,
         {{"out_1.obj", "# zobrix-import of old.obj, part 1 of 3"},
          {"out_2.obj", "# zobrix-import of old.obj, part 2 of 3"},
          {"out_3.obj", "# zobrix-import of old.obj, part 03 of 3"}},
         {"out_3.obj"},
         "Removed out_1.obj and out_2.obj, parts of an earlier import in more parts.\n"},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", strip_model(row.vertices));
        std::set<std::string> expected = {"m.obj", row.vertices > 32767 ? "out_1.obj" : "out.obj"};
        if (row.vertices > 32767)
            expected.insert("out_2.obj");
        for (const auto& e : row.earlier)
            write_file(dir + "/" + e.first, e.second + "\nv 0 0 0\n");
        for (const std::string& name : row.left)
            expected.insert(name);
        command_result r = run_program(dir, ZOBRIX_IMPORT_COMMAND, {"m.obj", "out"});
        EXPECT_EQ(r.status, 0) << row.what << r.err;
        EXPECT_EQ(listing(dir), expected) << row.what;
        for (const auto& e : row.earlier)
            if (row.left.count(e.first)) {
                EXPECT_EQ(read_file(dir + "/" + e.first), e.second + "\nv 0 0 0\n") << row.what;
            }
        const std::size_t at = r.out.find("Removed ");
        EXPECT_EQ(at == std::string::npos ? "" : r.out.substr(at, r.out.find('\n', at) + 1 - at), row.told)
            << row.what;
    }
}

// An earlier part that may not be removed (another user's, in a sticky
// folder) stays, and the summary says so with the system's reason.
TEST(ReplaceOutputs, AnEarlierPartThatCannotBeRemovedIsNamed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user's: run as root";
    std::string dir = make_temp_dir();
    const std::string sub = dir + "/sub";
    ASSERT_TRUE(fs::create_directory(sub));
    write_file(sub + "/m.obj", cube_obj);
    write_file(sub + "/out_1.obj", "# zobrix-import of old.obj, part 1 of 2\n");
    write_file(sub + "/out_2.obj", "# zobrix-import of old.obj, part 2 of 2\n");
    ASSERT_EQ(chmod(sub.c_str(), 01777), 0);
    command_result r = run_program_unprivileged(dir, ZOBRIX_IMPORT_COMMAND, {"sub/m.obj", "sub/out"});
    ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find("Could not")),
              "Could not remove sub/out_1.obj, a part of an earlier import in more parts: Operation not permitted\n"
              "Could not remove sub/out_2.obj, a part of an earlier import in more parts: Operation not permitted\n"
              "Next:\n  zobrix sub/out\n");
    EXPECT_EQ(listing(sub), (std::set<std::string>{"m.obj", "out.obj", "out_1.obj", "out_2.obj"}));
}

// A run killed with SIGKILL leaves its temporary files; a later run for the
// same target removes those whose process is gone, and no other file.
TEST(ReplaceOutputs, TemporaryFilesOfEndedRunsAreRemoved)
{
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(getpid());
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", cube_obj);
    const std::vector<std::string> removed = {".m.pol." + dead + ".abc123", ".m.raw." + dead + ".zz9zz9"};
    const std::vector<std::string> kept = {".m.pol." + live + ".abc123", ".m.raw." + dead + ".abc12",
                                           ".m.raw." + dead + ".ABC123", ".m.obj." + dead + ".abc123",
                                           ".m.raw.lock", "m.raw." + dead + ".abc123"};
    for (const std::string& name : removed)
        write_file(dir + "/" + name, "left");
    for (const std::string& name : kept)
        write_file(dir + "/" + name, "kept");
    command_result r = run_command(dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cube().out);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"m.obj", "m.pol", "m.raw"});
    EXPECT_EQ(listing(dir), expected);

    // A run really killed in its triangle stage, then one run more.
    dir = make_temp_dir();
    write_file(dir + "/m.obj", many_faces_model());
    started_program p = start_program(dir, ZOBRIX_COMMAND, {"m"});
    while (!temp_file_there(dir, ".m.raw.") && still_running(p))
        usleep(1000);
    kill(p.pid, SIGKILL);
    EXPECT_EQ(finish_program(&p).signal, SIGKILL);
    EXPECT_TRUE(temp_file_there(dir, ".m.pol.") && temp_file_there(dir, ".m.raw."));
    EXPECT_EQ(run_command(dir, {"m"}).status, 0);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"m.obj", "m.pol", "m.raw"}));
}

// Where no file can be made beside an output (a folder that may not be
// written, though the earlier output in it may), each command fails with
// the file and the system's reason and leaves the earlier output whole:
// written in place, a failed run would leave a fragment of it.
TEST(ReplaceOutputs, AFolderThatTakesNoNewFileLeavesTheOutputsAlone)
{
    const char* const old_import = "# zobrix-import of old.obj\nv 0 0 0\n";
    const struct {
        const char* what;
        const char* command;
        std::vector<std::string> args;
        std::vector<std::string> outputs;  // in the folder sub
        const char* out;                   // null: as a whole run prints up to the failure
        const char* err;
    } rows[] = {
        {"zobrix", ZOBRIX_COMMAND, {"sub/m"}, {"m.pol", "m.raw"}, "Cannot open output file sub/m.pol!\n",
         "sub/m.pol: Permission denied\n"},
        {"zobrix-import", ZOBRIX_IMPORT_COMMAND, {"sub/m.obj", "sub/out"}, {"out.obj"},
         "Read sub/m.obj: 8 vertices, 6 faces.\n", "Cannot open output file sub/out.obj: Permission denied\n"},
        {"zobrix-triangulate", ZOBRIX_TRIANGULATE_COMMAND, {"sub/m.obj", "sub/tri.obj"}, {"tri.obj"}, nullptr,
         "Cannot open output file sub/tri.obj: Permission denied\n"},
        {"zobrix-view", ZOBRIX_VIEW_COMMAND, {"sub/t.raw", "sub/p.svg"}, {"p.svg"}, "",
         "Cannot create picture file sub/p.svg: Permission denied\n"},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        const std::string sub = dir + "/sub";
        ASSERT_TRUE(fs::create_directory(sub));
        write_file(sub + "/m.obj", cube_obj);
        write_file(sub + "/t.raw", cube().raw);
        for (const std::string& name : row.outputs) {
            write_file(sub + "/" + name, old_import);
            ASSERT_EQ(chmod((sub + "/" + name).c_str(), 0666), 0);
        }
        const std::set<std::string> before = listing(sub);
        // Not even its owner may add a file; as root, the command runs as nobody.
        ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
        command_result r = run_program_unprivileged(dir, row.command, row.args);
        ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
        EXPECT_EQ(r.status, 1) << row.what;
        if (std::string(row.command) == ZOBRIX_COMMAND) {
            EXPECT_EQ(r.out, title_text + std::string(row.out)) << row.what;
        } else if (row.out) {
            EXPECT_EQ(r.out, row.out) << row.what;
        }
        EXPECT_EQ(r.err, row.err) << row.what;
        for (const std::string& name : row.outputs)
            EXPECT_EQ(read_file(sub + "/" + name), old_import) << row.what << ", " << name;
        EXPECT_EQ(listing(sub), before) << row.what;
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
    // The viewer refuses NUL bytes as no triangle text, and may end before
    // it has read that much (-1): what it may not do is hold the line.
    peak = peak_kib_after_reading(dir, ZOBRIX_VIEW_COMMAND, {"t.raw"}, read_bytes);
    EXPECT_LT(peak, limit_kib);
}

}  // namespace
