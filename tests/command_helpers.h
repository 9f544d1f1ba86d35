#pragma once

// Helpers for tests that run the built command in a temporary folder.

#include <cstdio>
#include <string>
#include <vector>

struct command_result {
    std::string out;  // everything the command printed on standard output
    int status;       // exit status, or -1 when it did not exit normally
    std::string err;  // everything it printed on standard error
    int signal;       // the signal that ended it, or 0
};

// A new empty folder under the system's temporary folder.
std::string make_temp_dir();
void write_file(const std::string& path, const std::string& bytes);
// A file's bytes. A file that cannot be read (missing, say) fails the test
// and reads as missing_file: an empty file and one never made never look
// alike.
std::string read_file(const std::string& path);
// What a run left, when it may have left nothing: the file's bytes, or
// missing_file.
std::string read_file_if_any(const std::string& path);
extern const char* const missing_file;
bool file_exists(const std::string& path);

// Runs the command in dir with the given arguments (the command's own name
// is added). POSIX systems only: the Windows build's command is checked
// against the Linux build's files by tools/cross.sh.
command_result run_command(const std::string& dir, const std::vector<std::string>& args);

// The same as an ordinary user would run it: as root, the command runs as the
// user nobody, so that files it may not read or write really stop it.
// POSIX systems only.
command_result run_command_unprivileged(const std::string& dir, const std::vector<std::string>& args);

// Limits a child runs under; 0 leaves one alone.
struct run_limits {
    unsigned long long address_space;  // bytes of memory it may map
    unsigned long long file_size;      // bytes of a file it may write: then a
                                       // write fails (SIGXFSZ is ignored,
                                       // unless size_signal_default)
    unsigned long long processes;      // processes and threads of its user; as
                                       // root the child runs as nobody
    bool size_signal_default;          // SIGXFSZ left at the system's default
                                       // under the file size limit
    bool unprivileged;                 // as root, the child runs as nobody:
                                       // a run that writes to a device through
                                       // a link, then, can never replace the
                                       // machine's own device node
};

// Whether a limit on address space can be tried here: not under a sanitizer
// (which maps terabytes of shadow memory first) nor an emulator (which maps
// its guest's memory its own way).
bool address_space_limits_work();

// Runs a built command as run_program does, under the limits. POSIX only.
command_result run_program_limited(const std::string& dir, const std::string& command,
                                   const std::vector<std::string>& args, const run_limits& limits);

// A command started in dir (as run_program starts it, under the limits) and
// left running: its standard output is a pipe that nobody reads until
// finish_program, so it stops once it has printed a pipe's worth. POSIX
// systems only.
struct started_program {
    int pid;
    int out_fd;
    std::FILE* err;       // its standard error, read once it has ended
    std::string copy;     // the command's copy that nobody runs, or ""
};
started_program start_program(const std::string& dir, const std::string& command,
                              const std::vector<std::string>& args, const run_limits& limits = {});
// Reads the rest of its output and waits for it to end.
command_result finish_program(started_program* p);

// The command as a shell would start it (through the emulator in a cross
// build), each word quoted. POSIX systems only.
std::string command_for_shell();
// Another built command (such as zobrix-import) the same way.
std::string program_for_shell(const std::string& command);

// Everything written to a temporary file (a console stand-in); closes it.
std::string read_and_close(std::FILE* f);

struct stage_result {
    std::string raw;      // the triangle file
    std::string console;  // what the stage printed
};

// The triangle stage on a polygon text, in process.
stage_result run_triangle_stage(const std::string& pol);

// The title lines every run prints first.
extern const char* const title_text;

// Runs another built command (such as zobrix-view) in dir, as run_command
// and run_command_unprivileged run zobrix. POSIX systems only.
command_result run_program(const std::string& dir, const std::string& command,
                           const std::vector<std::string>& args);
command_result run_program_unprivileged(const std::string& dir, const std::string& command,
                                        const std::vector<std::string>& args);

// The console text with every time a run took (" in 0.02 s.") as " in T s.",
// so that two runs' texts compare.
std::string without_time(const std::string& console);
