/*
 * Runs built programs as child processes and gathers their output, exit status and ending signal
 * for tests, along with helpers for files, temporary folders and an in-process run of the triangle
 * stage. On POSIX systems the run functions come down to start_in, which forks and executes, and
 * finish_program, which drains the pipe, waits for the child and reads its error file; a started
 * program has to be finished once to release those. Folders made by make_temp_dir go on a shared
 * list, which a GoogleTest listener works through when a test ends. Windows builds leave out the
 * part that starts programs.
 */
#include "command_helpers.h"

#include "triangle/triangle_stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#ifndef _WIN32
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

const char* const title_text =
    "ZOBRIX Triangle Translator\n"
    "Polygon models to triangle lists, by the ZOBRIX developers\n";

#ifndef _WIN32
namespace {

// Splits ZOBRIX_EMULATOR at its bars: "a|-b|c" gives three words, and an empty definition gives
// none, which the callers take as running the command directly.
std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
    std::string_view all = ZOBRIX_EMULATOR;
    while (!all.empty()) {
        std::size_t bar = all.find('|');
        words.emplace_back(all.substr(0, bar));
        // Without this test, npos + 1 would wrap to 0 and the same text would be split again
        // without end.
        all = bar == all.npos ? std::string_view() : all.substr(bar + 1);
    }
    return words;
}

}  // namespace
#endif

namespace {

// The list is a local static, made on first use, so it does not depend on the order in which
// globals are initialised.
std::vector<std::string>& folders_of_this_test()
{
    static std::vector<std::string> folders;
    return folders;
}

// Removes the folders a test made once it has passed; a failed test keeps
// them, so that the files it left can be read.
struct temp_folder_sweeper : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!info.result()->Failed()) {
            for (const std::string& dir : folders_of_this_test()) {
                // The error_code form keeps a folder that cannot be removed from throwing out of
                // the listener.
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        }
        // Cleared after a failed test too; otherwise the next test that passed would delete the
        // folders the failed one is meant to keep.
        folders_of_this_test().clear();
    }
};

// Initialising this constant registers the listener at program start, before a test can run.
// GoogleTest owns the appended listener and deletes it, so nothing here does.
const bool sweeper_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new temp_folder_sweeper);
    return true;
}();

}  // namespace

std::string make_temp_dir()
{
    (void)sweeper_installed;
    namespace fs = std::filesystem;
    // Seeded once per process, so that test programs running side by side are unlikely to draw the
    // same names.
    static std::mt19937_64 rng(std::random_device{}());
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    for (int tries = 0; !ec && tries < 100; ++tries) {
        fs::path dir = base / ("zobrix-test-" + std::to_string(rng() % 1000000000));
        // For a folder that already exists this returns false with no error set, and the loop
        // draws another number. A real error sets ec, which ends the loop and leads to the abort.
        if (fs::create_directory(dir, ec)) {
            folders_of_this_test().push_back(dir.string());
            return dir.string();
        }
    }
    std::abort();
}

void write_file(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps "\n" and "\r\n" as the test gave them; an earlier file of that name is
    // replaced.
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const char* const missing_file = "(no file)";

std::string read_file_if_any(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f.is_open())
        return missing_file;
    std::ostringstream s;
    // Streaming an empty file sets the fail bit on s, but s.str() is still "", so an empty file
    // reads as empty and not as missing_file.
    s << f.rdbuf();
    return s.str();
}

std::string read_file(const std::string& path)
{
    // ADD_FAILURE marks the test as failed without ending it, so the caller still gets
    // missing_file to compare and the rest of the test runs.
    if (!std::ifstream(path, std::ios::binary).is_open())
        ADD_FAILURE() << "no file to read at " << path;
    return read_file_if_any(path);
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone counts as existing.
    // An error also comes out as false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

#ifndef _WIN32

std::string command_for_shell()
{
    return program_for_shell(ZOBRIX_COMMAND);
}

std::string program_for_shell(const std::string& command)
{
    std::string line;
    std::vector<std::string> words = emulator_words();
    words.push_back(command);
    for (const std::string& w : words) {
        line += line.empty() ? "'" : " '";
        // Inside single quotes a shell takes everything literally except the quote itself, so that
        // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : w) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

namespace {

// Sets the soft and the hard limit together, so that an unprivileged child cannot raise it again.
// Zero succeeds without touching the limit.
bool set_limit(int resource, unsigned long long value)
{
    if (value == 0)
        return true;
    struct rlimit r;
    r.rlim_cur = r.rlim_max = static_cast<rlim_t>(value);
    return setrlimit(resource, &r) == 0;
}

// Starts command in dir with args, through the emulator in a cross build; as
// root with unprivileged set, the child first becomes the user nobody. The
// limits apply from then on.
started_program start_in(const std::string& dir, const std::string& command,
                         const std::vector<std::string>& args, bool unprivileged,
                         const run_limits& limits)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        std::abort();
    // Standard error goes to a file, read once the command has ended.
    std::FILE* err = std::tmpfile();
    if (!err)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[1]);
        ::dup2(fileno(err), STDERR_FILENO);
        // Each setup step has its own exit status: 126 for the folder, 125 for the change of user,
        // 124 for the limits and 127 for the start itself. _exit is used because exit would flush
        // stdio buffers copied from the test process and run its exit handlers in the child.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        if (unprivileged && geteuid() == 0) {
            const gid_t nogroup = 65534;
            const uid_t nobody = 65534;
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0)
                _exit(125);
        }
        // Whatever the test process has, the child starts with SIGXFSZ at
        // the default, or ignored, as its case asks.
        signal(SIGXFSZ, limits.file_size != 0 && !limits.size_signal_default ? SIG_IGN : SIG_DFL);
        // Limits survive execv, and so does an ignored signal, so the command starts with both in
        // place. Setting them last keeps them off the steps above.
        if (!set_limit(RLIMIT_AS, limits.address_space) || !set_limit(RLIMIT_FSIZE, limits.file_size) ||
            !set_limit(RLIMIT_NPROC, limits.processes))
            _exit(124);
        // A cross build's command runs through the emulator that runs the
        // tests: the system itself may not know how to start it.
        std::vector<std::string> words = emulator_words();
        words.push_back(command);
        words.insert(words.end(), args.begin(), args.end());
        // The pointers go into the strings of words, so words must not change from here until
        // execv.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // execv searches no PATH, so the first word, emulator or command, has to be a usable path.
        // It returns only when it fails.
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipe_fds[1]);
    // The parent has closed its own write end by now; were it still open, the read loop in
    // finish_program would never see the end of the output.
    return started_program{pid, pipe_fds[0], err, {}};
}

// The user nobody must reach the folder and the command: the build folder
// may lie where only root can enter, so a copy of the command goes along.
// Returns the copy's name.
std::string copy_for_nobody(const std::string& dir, const std::string& command)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(dir) / ".program-command";
    fs::copy_file(command, copy, fs::copy_options::overwrite_existing);
    // Open to everyone, so that nobody can create its output files in a folder that root made.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy.string();
}

// As start_in, and as root with limits.unprivileged set, as the user nobody.
started_program start_limited(const std::string& dir, const std::string& command,
                              const std::vector<std::string>& args, const run_limits& limits)
{
    if (!limits.unprivileged || geteuid() != 0)
        return start_in(dir, command, args, false, limits);
    const std::string copy = copy_for_nobody(dir, command);
    started_program p = start_in(dir, copy, args, true, limits);
    // Recorded for finish_program, which removes the copy; it has to stay until the child has
    // ended.
    p.copy = copy;
    return p;
}

command_result run_in(const std::string& dir, const std::string& command,
                      const std::vector<std::string>& args, bool unprivileged,
                      const run_limits& limits = {})
{
    started_program p = start_in(dir, command, args, unprivileged, limits);
    return finish_program(&p);
}

}  // namespace

started_program start_program(const std::string& dir, const std::string& command,
                              const std::vector<std::string>& args, const run_limits& limits)
{
    return start_limited(dir, command, args, limits);
}

command_result finish_program(started_program* p)
{
    command_result r{{}, -1, {}, 0};
    char buf[65536];
    ssize_t got;
    // The pipe is drained before waitpid: a child with more output than the pipe holds would block
    // on its write while the parent waited for it to end.
    while ((got = ::read(p->out_fd, buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<std::size_t>(got));
    ::close(p->out_fd);
    int status = 0;
    waitpid(p->pid, &status, 0);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    // The child has ended, so the file is complete. The two shared one file offset, now at the
    // end, which is why read_and_close rewinds first.
    r.err = read_and_close(p->err);
    if (!p->copy.empty())
        std::filesystem::remove(p->copy);
    // Shown in the test's log too: a sanitizer's report lands there.
    std::fputs(r.err.c_str(), stderr);
    return r;
}

command_result run_command(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_COMMAND, args);
}

command_result run_command_unprivileged(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program_unprivileged(dir, ZOBRIX_COMMAND, args);
}

command_result run_program(const std::string& dir, const std::string& command,
                           const std::vector<std::string>& args)
{
    return run_in(dir, command, args, false);
}

namespace {

// The command run as the user nobody when the tests run as root.
command_result run_as_nobody(const std::string& dir, const std::string& command,
                             const std::vector<std::string>& args, const run_limits& limits)
{
    const std::string copy = copy_for_nobody(dir, command);
    command_result r = run_in(dir, copy, args, true, limits);
    std::filesystem::remove(copy);
    return r;
}

}  // namespace

command_result run_program_unprivileged(const std::string& dir, const std::string& command,
                                        const std::vector<std::string>& args)
{
    return run_as_nobody(dir, command, args, {});
}

bool address_space_limits_work()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return emulator_words().empty();
#endif
}

command_result run_program_limited(const std::string& dir, const std::string& command,
                                   const std::vector<std::string>& args, const run_limits& limits)
{
    // A limit on processes does not hold for root.
    if ((limits.processes != 0 || limits.unprivileged) && geteuid() == 0)
        return run_as_nobody(dir, command, args, limits);
    return run_in(dir, command, args, false, limits);
}
#endif

std::string read_and_close(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    std::fclose(f);
    return text;
}

stage_result run_triangle_stage(const std::string& pol)
{
    line_reader in;
    // The reader is given a pointer into pol, which the caller's string keeps alive for the whole
    // call.
    reader_from_memory(&in, pol.data(), pol.size());
    stage_result r;
    output out;
    output_to_memory(&out, &r.raw);
    std::FILE* con = std::tmpfile();
    if (!con)
        std::abort();
    polygon_source source;
    source_from_lines(&source, &in);
    triangulate_polygons(&source, &out, con, false);
    r.console = read_and_close(con);
    // Closed before r is returned, since out writes into r.raw.
    output_close(&out);
    reader_close(&in);
    return r;
}

std::string without_time(const std::string& console)
{
    // " in " digits "." two digits " s.", by hand: std::regex costs the
    // build warnings of its own and the run its time.
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t in = console.find(" in ", at);
        if (in == std::string::npos)
            break;
        std::size_t i = in + 4;
        const std::size_t digits = i;
        while (i < console.size() && console[i] >= '0' && console[i] <= '9')
            ++i;
        // The checks run left to right so that no index passes the end: i + 3 <= size comes before
        // the two decimals are read. For " in 0.02 s." at position 0, digits is 4, i stops at 5 on
        // the point, the decimals are at 6 and 7, and " s." starts at 8.
        const bool timed = i > digits && console.compare(i, 1, ".") == 0 && i + 3 <= console.size() &&
                           console[i + 1] >= '0' && console[i + 1] <= '9' && console[i + 2] >= '0' &&
                           console[i + 2] <= '9' && console.compare(i + 3, 3, " s.") == 0;
        if (timed) {
            out.append(console, at, in - at);
            out += " in T s.";
            // Past the point, two decimals and " s.", six characters in all; in the example above,
            // 5 + 6 = 11, the length of the text.
            at = i + 6;
        } else {
            // Not a time: the words are copied as they stand and the search goes on after them, so
            // the loop moves forward either way.
            out.append(console, at, in + 4 - at);
            at = in + 4;
        }
    }
    out.append(console, at, std::string::npos);
    return out;
}
