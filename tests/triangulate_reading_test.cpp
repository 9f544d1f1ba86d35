// zobrix-triangulate's two readings and what it refuses: a model changed
// between them, a model that never ends, a statement too long, a file that
// is no text, and the summary added up over the chunks the text is cut
// into. The run is started in process where a test must reach into the
// reading (a change between the readings, a small limit), else as the
// command.

#include "command_helpers.h"

#include "triangulate/model_source.h"
#include "triangulate/triangulate_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fstream>
#include <thread>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

command_result run_triangulate(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_TRIANGULATE_COMMAND, args);
}

const char* const usage_text =
    "Usage:  zobrix-triangulate [--only-cut] [--strict] [--rule valid|exact|robust|delaunay] model.obj [out.obj|out.glb|out.gltf]\n"
    "          out defaults to model_tri.obj; - writes the OBJ to standard output\n";

// The seam back at the defaults when a test ends, whatever it set.
struct seam_reset {
    ~seam_reset() { source_seam = source_test_seam{kept_model_limit, longest_statement, nullptr}; }
};

struct told {
    int status;
    std::string out;
    std::string err;
};

told triangulate_here(const std::string& model, const std::string& output)
{
    triangulate_request req{model, output, false, face_rule::valid};
    std::FILE* con = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = triangulate_model(&req, con, err);
    return told{status, without_time(read_and_close(con)), read_and_close(err)};
}

// A grid of quads, text enough for several chunks of the second reading.
std::string grid_text(int side)
{
    std::string s = "# grid\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            s += "v " + std::to_string(i) + " " + std::to_string(j) + " 1\n";
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i + 1;
            s += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + side + 1) +
                 " " + std::to_string(a + side) + "\n";
        }
    return s;
}

std::vector<std::string> folder_names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the hook does to the model once the second reading has opened it,
// through the same file (its identity and, until then, its size kept).
enum class change { same_size_first, same_size_last, appended, cut };
change planned;

void change_model(const char* name)
{
    // Through the C++ library, so that the test builds for Windows too.
    const auto size = static_cast<long long>(std::filesystem::file_size(name));
    if (planned == change::cut) {
        std::filesystem::resize_file(name, static_cast<std::uintmax_t>(size - 8));
        return;
    }
    std::fstream f(name, planned == change::appended ? std::ios::out | std::ios::app | std::ios::binary
                                                     : std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open());
    switch (planned) {
    case change::same_size_first:
        // "v 0 0 1" of the first vertex becomes "v 0 0 2".
        f.seekp(13);
        f.write("2", 1);
        break;
    case change::same_size_last:
        // The last face's last digit becomes a line end.
        f.seekp(size - 2);
        f.write("\n", 1);
        break;
    case change::appended:
        f.write("v 9 9 9\n", 8);
        break;
    case change::cut:
        break;
    }
    f.close();
    ASSERT_FALSE(f.fail());
}

TEST(TriangulateReading, AModelChangedBetweenTheReadingsIsToldAndTheEarlierOutputKept)
{
    seam_reset reset;
    const std::string dir = make_temp_dir();
    const std::string model = grid_text(40);
    ASSERT_GT(model.size(), 5u * 4096);  // several chunks
    ASSERT_EQ(model.substr(7, 7), "v 0 0 1");
    const struct {
        const char* what;
        change how;
    } rows[] = {
        {"a byte rewritten in the first chunk", change::same_size_first},
        {"a byte rewritten in the last chunk", change::same_size_last},
        {"text appended during the second reading", change::appended},
        {"text cut during the second reading", change::cut},
    };
    source_seam.second_opened = change_model;
    for (const auto& row : rows) {
        write_file(dir + "/m.obj", model);
        write_file(dir + "/m_tri.obj", "earlier\n");
        planned = row.how;
        const told r = triangulate_here(dir + "/m.obj", "");
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, "Read " + dir + "/m.obj: 1600 vertices, 1521 faces.\n") << row.what;
        EXPECT_EQ(r.err, "Error reading " + dir + "/m.obj: the file changed while it was read.\n") << row.what;
        EXPECT_EQ(read_file(dir + "/m_tri.obj"), "earlier\n") << row.what;
        EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"m.obj", "m_tri.obj"})) << row.what;
    }
    // Unchanged, the same run writes the cut.
    source_seam.second_opened = nullptr;
    write_file(dir + "/m.obj", model);
    const told r = triangulate_here(dir + "/m.obj", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(dir + "/m_tri.obj"), "earlier\n");
}

#if !defined(_WIN32)
// A model that is no plain file, written by a thread of the test that
// writes piece until nobody reads any more.
struct endless_writer {
    std::thread thread;
    void (*old_pipe)(int);
    endless_writer(const std::string& fifo, const std::string& start, const std::string& piece)
    {
        old_pipe = std::signal(SIGPIPE, SIG_IGN);
        thread = std::thread([fifo, start, piece] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            bool open = start.empty() || ::write(fd, start.data(), start.size()) > 0;
            while (open)
                open = ::write(fd, piece.data(), piece.size()) > 0;
            ::close(fd);
        });
    }
    ~endless_writer()
    {
        thread.join();
        std::signal(SIGPIPE, old_pipe);
    }
};

TEST(TriangulateReading, AModelThatNeverEndsIsStoppedAtALimit)
{
    seam_reset reset;
    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/endless";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string lines;
    for (int i = 0; i < 512; ++i)
        lines += "v 1 2 3\n";
    {
        // Lines without end: kept in memory up to the limit.
        source_seam.kept_limit = 1 << 20;
        endless_writer writer(fifo, "", lines);
        const told r = triangulate_here(fifo, dir + "/out.obj");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error reading " + fifo + ": not a plain file, and more than the 1 MiB such a model may hold.\n");
    }
    {
        // One line without end: stopped at the longest statement.
        source_seam.kept_limit = kept_model_limit;
        source_seam.statement_limit = 1 << 20;
        endless_writer writer(fifo, "v 0 0 0\nv 1 1 1\nf 1 2 ", std::string(4096, '2'));
        const told r = triangulate_here(fifo, dir + "/out.obj");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error reading " + fifo + ": the statement on line 3 is longer than 1 MiB.\n");
    }
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"endless"});
}

#endif

TEST(TriangulateReading, AStatementLongerThanTheLimitIsRefusedWithItsLine)
{
    seam_reset reset;
    source_seam.statement_limit = 1 << 20;
    const std::string dir = make_temp_dir();
    // A comment of the limit's length with its line end is read; one byte
    // more is not. The last line makes the file larger than the buffer.
    for (std::size_t extra : {0u, 1u}) {
        const std::string model = "v 0 0 0\n#" + std::string((1 << 20) - 2 + extra, 'x') + "\nv 1 1 1\n";
        write_file(dir + "/long.obj", model);
        std::filesystem::remove(dir + "/out.obj");
        const told r = triangulate_here(dir + "/long.obj", dir + "/out.obj");
        EXPECT_EQ(r.status, extra ? 1 : 0) << extra;
        EXPECT_EQ(r.err, extra ? "Error reading " + dir + "/long.obj: the statement on line 2 is longer than 1 MiB.\n"
                               : "")
            << extra;
        EXPECT_EQ(read_file_if_any(dir + "/out.obj"), extra ? missing_file : model) << extra;
    }
}

TEST(TriangulateReading, DevZeroIsNoTextAndEndsAtOnce)
{
    const std::string dir = make_temp_dir();
    // Were it read on, memory would run out first.
    run_limits limits{};
    if (address_space_limits_work())
        limits.address_space = 1ull << 30;
    const command_result r = run_program_limited(dir, ZOBRIX_TRIANGULATE_COMMAND, {"/dev/zero", "out.obj"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Will not read /dev/zero: not a text OBJ file\n");
    EXPECT_FALSE(file_exists(dir + "/out.obj"));
}

TEST(TriangulateReading, AFileThatIsNoTextIsRefusedByItsFirstBytes)
{
    const std::string dir = make_temp_dir();
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    const std::string padding = "# " + std::string(4093, '-') + "\n";  // 4096 bytes
    const struct {
        const char* what;
        std::string bytes;
        bool text;
    } rows[] = {
        {"a NUL byte at the start", std::string("\0v 0 0 0\n", 9), false},
        {"a NUL byte at the last byte looked at", padding.substr(0, 4095) + std::string(1, '\0') + quad, false},
        {"a NUL byte just past them: a text", padding + std::string(1, '\0') + "\n" + quad, true},
        {"UTF-16, little end first", "\xFF\xFE\x42\x30\x44\x30", false},
        {"UTF-16, big end first", "\xFE\xFF\x30\x42\x30\x44", false},
        {"gzip", "\x1F\x8B\x08\x08\x12\x34\x56\x78\x02\x03", false},
        {"a UTF-8 byte order mark: a text", "\xEF\xBB\xBF" + quad, true},
        {"one byte", "\xFF", true},
        {"empty", "", true},
    };
    for (const auto& row : rows) {
        write_file(dir + "/m.obj", row.bytes);
        const command_result r = run_triangulate(dir, {"m.obj", "out.obj"});
        EXPECT_EQ(r.status, row.text ? 0 : 1) << row.what;
        if (row.text) {
            EXPECT_EQ(r.err, "") << row.what;
            EXPECT_TRUE(file_exists(dir + "/out.obj")) << row.what;
        } else {
            EXPECT_EQ(r.out, "") << row.what;
            EXPECT_EQ(r.err, "Will not read m.obj: not a text OBJ file\n") << row.what;
            EXPECT_FALSE(file_exists(dir + "/out.obj")) << row.what;
        }
        std::filesystem::remove(dir + "/out.obj");
    }
}

TEST(TriangulateReading, EveryRefusalWithItsTrueReasonOnStandardError)
{
    const std::string dir = make_temp_dir();
    std::filesystem::create_directory(dir + "/folder");
    std::filesystem::create_directory(dir + "/cow.obj");
    std::filesystem::create_directory(dir + "/sq");
    write_file(dir + "/sq.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {"a folder named without a dot", {"folder"}, "Cannot open model file folder: Is a directory\n"},
        {"a folder found by its .obj", {"cow"}, "Cannot open model file cow.obj: Is a directory\n"},
        {"a folder beside a model of its name and .obj", {"sq"}, "Cannot open model file sq: Is a directory\n"},
        {"nothing by either name", {"calf"}, "Cannot open model file calf: No such file or directory\n"},
        {"a misspelt option", {"--only-cutt", "sq.obj"}, std::string("Unknown option --only-cutt\n") + usage_text},
        {"a misspelt help", {"--hlep"}, std::string("Unknown option --hlep\n") + usage_text},
        {"a short option", {"sq.obj", "-x"}, std::string("Unknown option -x\n") + usage_text},
        {"help among names", {"sq.obj", "--help"}, std::string("Unknown option --help\n") + usage_text},
        {"no model", {}, usage_text},
        {"three names", {"a", "b", "c"}, usage_text},
    };
    for (const auto& row : rows) {
        const command_result r = run_triangulate(dir, row.args);
        EXPECT_EQ(r.status, 1) << row.what;
        EXPECT_EQ(r.out, "") << row.what;
        EXPECT_EQ(r.err, row.err) << row.what;
    }
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"cow.obj", "folder", "sq", "sq.obj"}));
    // "-" alone is standard output still.
    const command_result piped = run_triangulate(dir, {"sq.obj", "-"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");
}

TEST(TriangulateReading, TheDefaultOutputName)
{
    const struct {
        const char* model;
        const char* output;
    } rows[] = {
        {".obj", ".obj_tri.obj"},          // a name that is all extension keeps it
        {"dir/.obj", "dir/.obj_tri.obj"},
        {"a.obj", "a_tri.obj"},
        {"dir.obj/a.OBJ", "dir.obj/a_tri.obj"},
        {"a.obj.obj", "a.obj_tri.obj"},
        {"aobj", "aobj_tri.obj"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(triangulate_default_output(row.model), row.output) << row.model;
    const std::string dir = make_temp_dir();
    write_file(dir + "/.obj", "v 0 0 0\n");
    const command_result r = run_triangulate(dir, {".obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/.obj_tri.obj"), "v 0 0 0\n");
}

}  // namespace
