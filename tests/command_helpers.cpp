#include "command_helpers.h"

#include "triangle/polyread.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

const char* const title_text =
    "ZOBRIX Triangle Translator\n"
    "Polygon models to triangle lists, by the ZOBRIX developers\n";

#ifndef _WIN32
namespace {

std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
    std::string_view all = ZOBRIX_EMULATOR;
    while (!all.empty()) {
        std::size_t bar = all.find('|');
        words.emplace_back(all.substr(0, bar));
        all = bar == all.npos ? std::string_view() : all.substr(bar + 1);
    }
    return words;
}

}  // namespace
#endif

std::string make_temp_dir()
{
    namespace fs = std::filesystem;
    static std::mt19937_64 rng(std::random_device{}());
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    for (int tries = 0; !ec && tries < 100; ++tries) {
        fs::path dir = base / ("zobrix-test-" + std::to_string(rng() % 1000000000));
        if (fs::create_directory(dir, ec))
            return dir.string();
    }
    std::abort();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

#ifndef _WIN32

std::string command_for_shell()
{
    std::string line;
    std::vector<std::string> words = emulator_words();
    words.push_back(ZOBRIX_COMMAND);
    for (const std::string& w : words) {
        line += line.empty() ? "'" : " '";
        for (char c : w) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

command_result run_command(const std::string& dir, const std::vector<std::string>& args)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // A cross build's command runs through the emulator that runs the
        // tests: the system itself may not know how to start it.
        std::vector<std::string> words = emulator_words();
        words.push_back(ZOBRIX_COMMAND);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipe_fds[1]);
    command_result r{{}, -1};
    char buf[65536];
    ssize_t got;
    while ((got = ::read(pipe_fds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}
#endif

stage_result run_triangle_stage(const std::string& pol)
{
    line_reader in;
    reader_from_memory(&in, pol.data(), pol.size());
    stage_result r;
    output out;
    output_to_memory(&out, &r.raw);
    std::FILE* con = std::tmpfile();
    if (!con)
        std::abort();
    triangulate_lines(&out, con, &in, false);
    std::rewind(con);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, con)) > 0)
        r.console.append(buf, got);
    std::fclose(con);
    output_close(&out);
    reader_close(&in);
    return r;
}
