// End-to-end runs of zobrix-view: triangle file to picture, in a temporary
// folder, the picture read back by an independent XML parser.

#include "command_helpers.h"
#include "view/cielab.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

command_result run_view(const std::string& dir, const std::vector<std::string>& args)
{
    return run_program(dir, ZOBRIX_VIEW_COMMAND, args);
}

std::string fixture(const char* name)
{
    return read_file(std::string(ZOBRIX_SOURCE_DIR) + "/tests/fixtures/" + name);
}

// A literal's bytes, NUL bytes among them.
template <std::size_t n>
std::string bytes(const char (&s)[n])
{
    return std::string(s, n - 1);
}

// A line of two words, each byte of it counted.
std::string two_words(std::size_t bytes)
{
    std::string line(bytes, ' ');
    line.front() = '7';
    line.back() = '7';
    return line;
}

const char* const usage_text =
    "Usage:  zobrix-view [--view VIEW] file.raw [picture.svg]\n"
    "          VIEW: iso (the default), front, back, left, right, top or bottom\n"
    "          picture defaults to file.svg\n";

// The house the zobrix command makes of examples/house.obj.
TEST(ViewCommand, HousePictureHasEveryTriangleAndTheLegend)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/house.raw", fixture("house.raw"));
    command_result r = run_view(dir, {"house.raw"});
    EXPECT_EQ(r.out, "house.raw: 22 triangles in 5 groups\nWrote house.svg\n");
    EXPECT_EQ(r.status, 0);

    svg_summary svg = read_svg(dir, dir + "/house.svg");
    ASSERT_TRUE(svg.parsed) << svg.error;
    EXPECT_EQ(svg.width, 800);
    EXPECT_EQ(svg.totals, "house.raw: 22 triangles in 5 groups");
    const std::vector<std::pair<std::string, long long>> groups = {
        {"front", 6}, {"walls", 6}, {"roof", 6}, {"door", 2}, {"floor", 2}};
    ASSERT_EQ(svg.legend.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(svg.legend[i].name, groups[i].first);
        EXPECT_EQ(svg.legend[i].count, groups[i].second);
    }
    // One filled triangle per line of nine numbers, each in a shade of its
    // group's colour: so many of each colour as the group has triangles.
    ASSERT_EQ(svg.shapes.size(), 22u);
    std::vector<long long> per_group(groups.size(), 0);
    for (const svg_shape& s : svg.shapes) {
        EXPECT_EQ(s.tag, "polygon");
        EXPECT_EQ(s.coords.size(), 6u);
        for (std::size_t i = 0; i < s.coords.size(); ++i) {
            double limit = i % 2 == 0 ? svg.width : svg.height;
            EXPECT_TRUE(s.coords[i] >= 0 && s.coords[i] <= limit) << s.coords[i];
        }
        int g = shade_of(s.colour, svg.legend);
        ASSERT_GE(g, 0) << std::hex << s.colour;
        ++per_group[static_cast<std::size_t>(g)];
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(per_group[i], groups[i].second) << groups[i].first;
}

// The same triangle file gives the same picture, whatever its line ends.
TEST(ViewCommand, LineEndsDoNotChangeThePicture)
{
    std::string dir = make_temp_dir();
    std::string lf = fixture("house.raw");
    std::string crlf, cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"lf", lf}, {"crlf", crlf}, {"cr", cr.substr(0, cr.size() - 1)}};  // the last without its end
    for (const auto& [folder, text] : files) {
        std::filesystem::create_directory(dir + "/" + folder);
        write_file(dir + "/" + folder + "/house.raw", text);
        ASSERT_EQ(run_view(dir, {folder + "/house.raw"}).status, 0) << folder;
    }
    std::string want = read_file(dir + "/lf/house.svg");
    EXPECT_EQ(read_file(dir + "/crlf/house.svg"), want);
    EXPECT_EQ(read_file(dir + "/cr/house.svg"), want);
}

struct name_case {
    std::vector<std::string> args;
    const char* input;    // where the triangle file is written
    const char* picture;  // the picture's name, as the command names it
};

// Only the file's own name has an extension: a dot in a folder's name is
// not one, and the picture goes into the folder the argument names.
TEST(ViewCommand, PictureNames)
{
    const std::vector<name_case> cases = {
        {{"house.raw"}, "house.raw", "house.svg"},
        {{"house"}, "house", "house.svg"},
        {{"house.txt"}, "house.txt", "house.svg"},
        {{"a.v2.raw"}, "a.v2.raw", "a.v2.svg"},
        {{"./house.raw"}, "house.raw", "./house.svg"},
        {{"dir.v1/house"}, "dir.v1/house", "dir.v1/house.svg"},
        {{"dir.v1/house.raw"}, "dir.v1/house.raw", "dir.v1/house.svg"},
        {{"house.raw", "picture"}, "house.raw", "picture.svg"},
        {{"house.raw", "dir.v1/picture"}, "house.raw", "dir.v1/picture.svg"},
        {{"house.raw", "picture.xml"}, "house.raw", "picture.xml"},
    };
    for (const name_case& c : cases) {
        std::string dir = make_temp_dir();
        std::filesystem::create_directory(dir + "/dir.v1");
        write_file(dir + "/" + c.input, fixture("house.raw"));
        command_result r = run_view(dir, c.args);
        // The totals name the triangle file by its own name.
        std::string label = std::filesystem::path(c.input).filename().string();
        EXPECT_EQ(r.out, label + ": 22 triangles in 5 groups\nWrote " + c.picture + "\n") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_TRUE(file_exists(dir + "/" + c.picture)) << c.args[0];
    }
}

struct bad_case {
    const char* what;
    bool has_file;     // whether the triangle file t.raw is written
    std::string text;  // its bytes
    std::vector<std::string> args;
    std::string console;  // on standard output after a run that drew; on standard error after a refusal
    int status;
    bool picture;  // whether t.svg is written
    std::string notes = "";  // what a refused run still printed on standard output
};

const char* const triangle_line = "0 0 0 1 0 0 0 1 0\n";

// Input the viewer must refuse or get past. An old t.svg lies in the
// folder: where no picture is made, it must be left as it was.
TEST(ViewCommand, BadInput)
{
    std::string twelve_bad;
    for (int i = 0; i < 12; ++i)
        twelve_bad += "1 2\n";
    const std::string help_text = std::string(usage_text) +
                                  "        zobrix-view --help | --version\n"
                                  "Draws a triangle file as one SVG picture. See zobrix-view(1).\n";
    const std::vector<bad_case> cases = {
        {"no argument", false, "", {}, usage_text, 1, false},
        {"three arguments", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "t.svg", "x"}, usage_text, 1, false},
        {"a view but no file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--view", "top"}, usage_text, 1, false},
        {"three names around a view", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "--view=top", "t.svg", "x"},
         usage_text, 1, false},
        {"unknown view", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--view", "sideways", "t.raw"},
         std::string("Unknown view sideways\n") + usage_text, 1, false},
        {"a view in capitals", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--view=Front", "t.raw"},
         std::string("Unknown view Front\n") + usage_text, 1, false},
        {"the view's name missing", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "--view"},
         std::string("No view after --view\n") + usage_text, 1, false},
        {"an empty view", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--view=", "t.raw"},
         std::string("No view after --view\n") + usage_text, 1, false},
        {"unknown option", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--veiw", "top", "t.raw"},
         std::string("Unknown option --veiw\n") + usage_text, 1, false},
        {"help", false, "", {"--help"}, help_text, 0, false},
        {"help, short", false, "", {"-h"}, help_text, 0, false},
        {"version", false, "", {"--version"}, std::string("zobrix-view ") + ZOBRIX_VERSION + "\n", 0, false},
        {"help beside a file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"--help", "t.raw"},
         std::string("Unknown option --help\n") + usage_text, 1, false},
        {"missing file", false, "", {"t.raw"}, "Cannot open triangle file t.raw: No such file or directory\n", 1, false},
        {"empty file", true, "", {"t.raw"}, "No triangle line in t.raw; no picture written.\n", 1, false},
        {"names only", true, "front\nback\n\n", {"t.raw"}, "No triangle line in t.raw; no picture written.\n", 1,
         false},
        {"no line of nine numbers", true, "g\n1 2 3\n0 0 0 1 0 0 0 1\n0 0 0 1 0 0 0 1 0 0\n", {"t.raw"},
         "No triangle line in t.raw; no picture written.\n", 1, false,
         "Line 2 is neither a group name nor nine numbers; skipped.\n"
         "Line 3 is neither a group name nor nine numbers; skipped.\n"
         "Line 4 is neither a group name nor nine numbers; skipped.\n"},
        {"lines skipped among triangles", true,
         "g\n0 0 0 1 0 0 0 1 0\nfront door\n0 0 0 1 0 0 0 1 x\n0 0 0 1 0 0 0 1 --3\n1.5 0 0 1 0 0 0 1,5 0\n"
         "0 0 0 1 0 0 0 2 0\n",
         {"t.raw"},
         "Line 3 is neither a group name nor nine numbers; skipped.\n"
         "Line 4 is neither a group name nor nine numbers; skipped.\n"
         "Line 5 is neither a group name nor nine numbers; skipped.\n"
         "Line 6 is neither a group name nor nine numbers; skipped.\n"
         "t.raw: 2 triangles in 1 group; 4 lines skipped\nWrote t.svg\n",
         0, true},
        {"the first ten skipped lines are named", true, "g\n" + twelve_bad + triangle_line, {"t.raw"},
         "Line 2 is neither a group name nor nine numbers; skipped.\n"
         "Line 3 is neither a group name nor nine numbers; skipped.\n"
         "Line 4 is neither a group name nor nine numbers; skipped.\n"
         "Line 5 is neither a group name nor nine numbers; skipped.\n"
         "Line 6 is neither a group name nor nine numbers; skipped.\n"
         "Line 7 is neither a group name nor nine numbers; skipped.\n"
         "Line 8 is neither a group name nor nine numbers; skipped.\n"
         "Line 9 is neither a group name nor nine numbers; skipped.\n"
         "Line 10 is neither a group name nor nine numbers; skipped.\n"
         "Line 11 is neither a group name nor nine numbers; skipped.\n"
         "2 more such lines skipped.\n"
         "t.raw: 1 triangle in 1 group; 12 lines skipped\nWrote t.svg\n",
         0, true},
        {"numbers that are not finite", true,
         "g\n0 0 0 1 0 0 0 1 0\ninf 0 0 1 0 0 0 1 0\n0 0 0 1 NAN 0 0 1 0\n0 0 0 1 0 0 0 1e999 0\n"
         "0 0 0 1 0 0 0 -infinity 0\n",
         {"t.raw"}, "t.raw: 1 triangle in 1 group; 4 left out for a number that is not finite\nWrote t.svg\n", 0,
         true},
        {"no finite triangle", true, "g\nnan 0 0 1 0 0 0 1 0\n", {"t.raw"},
         "t.raw: 0 triangles in 1 group; 1 left out for a number that is not finite\nWrote t.svg\n", 0, true},
        {"corners on a line", true, "g\n0 0 0 1 1 1 2 2 2\n0 0 0 1 0 0 0 1 0\n5 5 5 5 5 5 5 5 5\n", {"t.raw"},
         "t.raw: 3 triangles in 1 group; 2 without area, drawn as their edges\nWrote t.svg\n", 0, true},
        {"picture over the triangle file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "./t.raw"},
         "Will not write the picture over the triangle file ./t.raw\n", 1, false},
        {"picture named as a triangle file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "other.RAW"},
         "Will not write the picture to other.RAW: a triangle file's name\n", 1, false},
        {"picture in a missing folder", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "nowhere/t.svg"},
         "Cannot create picture file nowhere/t.svg: No such file or directory\n", 1, false},
        {"picture named as a folder", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "folder.svg"},
         "Cannot create picture file folder.svg: Is a directory\n", 1, false},
        {"picture under a file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "t.raw/t.svg"},
         "Cannot create picture file t.raw/t.svg: Not a directory\n", 1, false},
        {"full disk", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "full.svg"}, "Error writing full.svg\n", 1, false},
        // Any argument that starts with "-" and is no option is refused.
        {"an unknown short option", true, "g\n0 0 0 1 0 0 0 1 0\n", {"-x", "t.raw"},
         std::string("Unknown option -x\n") + usage_text, 1, false},
        {"help, short, beside a file", true, "g\n0 0 0 1 0 0 0 1 0\n", {"t.raw", "-h"},
         std::string("Unknown option -h\n") + usage_text, 1, false},
        // A file that is no text is refused as such, not read as odd lines.
        {"gzip data", true, bytes("\x1f\x8b\x08\x08\x12\x34\x56\x78\x00\x03t.raw"), {"t.raw"},
         "Cannot read triangle file t.raw: not a text triangle file\n", 1, false},
        {"UTF-16 with its byte order mark", true, bytes("\xff\xfeg\0\n\0"), {"t.raw"},
         "Cannot read triangle file t.raw: not a text triangle file\n", 1, false},
        {"UTF-16 without the mark", true, bytes("g\0\n\0" "0\0 \0"), {"t.raw"},
         "Cannot read triangle file t.raw: not a text triangle file\n", 1, false},
        {"a NUL among text", true, bytes("g\n0 0 0 1 0 0 0 1 0\n0 0\0 1 0 0 0 1 0\n"), {"t.raw"},
         "Cannot read triangle file t.raw: not a text triangle file\n", 1, false},
        // A device is not opened twice: the line bound finds its NUL bytes.
        {"a device of NUL bytes", false, "", {"/dev/zero", "t.svg"},
         "Cannot read triangle file /dev/zero: not a text triangle file\n", 1, false},
        // The bound on a line, on either side of it.
        {"a line one byte past the bound", true, "g\n" + two_words((1 << 20) + 1) + "\n" + triangle_line,
         {"t.raw"}, "Error reading t.raw: a line of more than 1 MiB\n", 1, false},
        {"a line at the bound", true, "g\n" + two_words(1 << 20) + "\n" + triangle_line, {"t.raw"},
         "Line 2 is neither a group name nor nine numbers; skipped.\n"
         "t.raw: 1 triangle in 1 group; 1 line skipped\nWrote t.svg\n",
         0, true},
    };
    for (const bad_case& c : cases) {
        std::string dir = make_temp_dir();
        if (c.has_file)
            write_file(dir + "/t.raw", c.text);
        write_file(dir + "/t.svg", "old picture");
        // A picture whose writes fail, as on a full disk: written by an
        // ordinary user, who could never put a file in the device's place.
        const bool full_disk = !c.args.empty() && c.args.back() == "full.svg";
        if (full_disk) {
            ASSERT_EQ(symlink("/dev/full", (dir + "/full.svg").c_str()), 0);
        }
        std::filesystem::create_directory(dir + "/folder.svg");
        command_result r = full_disk ? run_program_unprivileged(dir, ZOBRIX_VIEW_COMMAND, c.args)
                                     : run_view(dir, c.args);
        EXPECT_EQ(c.status == 0 ? r.out : r.err, c.console) << c.what;
        EXPECT_EQ(c.status == 0 ? r.err : r.out, c.notes) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.has_file) {
            EXPECT_EQ(read_file(dir + "/t.raw"), c.text) << c.what;
        }
        if (!c.picture) {
            EXPECT_EQ(read_file(dir + "/t.svg"), "old picture") << c.what;
            continue;
        }
        svg_summary svg = read_svg(dir, dir + "/t.svg");
        EXPECT_TRUE(svg.parsed) << c.what << ": " << svg.error;
    }
}

// The files a folder holds, by name.
std::vector<std::string> folder_files(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails (a file size limit stands in for a full disk) leaves a
// picture already there as it was, and no other file beside it; a new
// picture that cannot be written whole is not left behind. In a folder
// where no other file may be made, a plain picture is not written at all:
// written in place, a run that failed part way would leave a fragment.
TEST(ViewCommand, AFailedWriteLeavesThePictureAsItWas)
{
    const std::string text = std::string("g\n") + triangle_line;
    const struct {
        const char* what;
        bool picture_there;
        bool folder_closed;  // no file may be made in it (run as nobody)
        unsigned long long file_size;
        const char* console;
        int status;
    } rows[] = {
        {"a file size limit, a picture there", true, false, 100, "Error writing t.svg\n", 1},
        {"a file size limit, no picture there", false, false, 100, "Error writing t.svg\n", 1},
        {"a closed folder, a picture there", true, true, 0,
         "Cannot create picture file closed/t.svg: Permission denied\n", 1},
    };
    for (const auto& row : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/t.raw", text);
        if (row.picture_there)
            write_file(dir + "/t.svg", "old picture");
        command_result r;
        if (row.folder_closed) {
            ASSERT_EQ(chmod((dir + "/t.svg").c_str(), 0666), 0);
            const std::string inner = dir + "/closed";
            std::filesystem::create_directory(inner);
            std::filesystem::rename(dir + "/t.raw", inner + "/t.raw");
            std::filesystem::rename(dir + "/t.svg", inner + "/t.svg");
            ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
            ASSERT_EQ(chmod(inner.c_str(), 0555), 0);
            r = run_program_unprivileged(dir, ZOBRIX_VIEW_COMMAND, {"closed/t.raw"});
            ASSERT_EQ(chmod(inner.c_str(), 0755), 0);
            dir = inner;
        } else {
            // The limit's signal at its default: the write fails all the same.
            r = run_program_limited(dir, ZOBRIX_VIEW_COMMAND, {"t.raw"}, {0, row.file_size, 0, true, false});
        }
        EXPECT_EQ(r.err, row.console) << row.what;
        EXPECT_EQ(r.out, "") << row.what;
        EXPECT_EQ(r.status, row.status) << row.what;
        const std::vector<std::string> want =
            row.picture_there || row.status == 0 ? std::vector<std::string>{"t.raw", "t.svg"}
                                                 : std::vector<std::string>{"t.raw"};
        EXPECT_EQ(folder_files(dir), want) << row.what;
        if (row.status != 0 && row.picture_there) {
            EXPECT_EQ(read_file(dir + "/t.svg"), "old picture") << row.what;
        }
        if (row.status == 0) {
            EXPECT_TRUE(read_svg(dir, dir + "/t.svg").parsed) << row.what;
        }
    }
}

// From too little memory to start up to enough for the picture, in steps of
// 2 MiB: each run draws the picture, or says there is not enough memory for
// it and leaves the old one as it was.
TEST(ViewCommand, NoMemoryLeavesThePictureAsItWas)
{
    if (!address_space_limits_work())
        GTEST_SKIP() << "a limit on address space cannot be tried here";
    std::string text = "g\n";
    for (int i = 0; i < 100000; ++i)
        text += std::to_string(i % 97) + " " + std::to_string(i % 89) + " 0 1 0 0 0 1 " + std::to_string(i % 7) + "\n";
    bool told = false, drawn = false;
    for (unsigned long long mib = 4; mib <= 1024 && !drawn; mib += 2) {
        std::string dir = make_temp_dir();
        write_file(dir + "/t.raw", text);
        write_file(dir + "/t.svg", "old picture");
        const command_result r = run_program_limited(dir, ZOBRIX_VIEW_COMMAND, {"t.raw"}, {mib << 20, 0, 0, false, false});
        // Too little to start the program at all: nothing printed, or the
        // system's loader refused it.
        if (r.out.empty() && (r.err.empty() || r.status == 127))
            continue;
        if (r.status == 0) {
            drawn = true;
            EXPECT_TRUE(read_svg(dir, dir + "/t.svg").parsed);
            continue;
        }
        EXPECT_EQ(r.status, 1) << mib << " MiB";
        EXPECT_EQ(r.err, "Not enough memory for the picture of t.raw.\n") << mib << " MiB";
        EXPECT_EQ(r.out, "") << mib << " MiB";
        EXPECT_EQ(read_file(dir + "/t.svg"), "old picture") << mib << " MiB";
        EXPECT_EQ(folder_files(dir), (std::vector<std::string>{"t.raw", "t.svg"})) << mib << " MiB";
        told = true;
    }
    EXPECT_TRUE(told);
    EXPECT_TRUE(drawn);
}

// A folder, and a file the user may not read (run as the user nobody when
// the tests run as root).
TEST(ViewCommand, UnreadableTriangleFile)
{
    std::string dir = make_temp_dir();
    std::filesystem::create_directory(dir + "/folder.raw");
    command_result r = run_view(dir, {"folder.raw"});
    EXPECT_EQ(r.err, "Cannot open triangle file folder.raw: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir + "/folder.svg"));

    write_file(dir + "/secret.raw", std::string("g\n") + triangle_line);
    ASSERT_EQ(chmod((dir + "/secret.raw").c_str(), 0), 0);
    r = run_program_unprivileged(dir, ZOBRIX_VIEW_COMMAND, {"secret.raw"});
    EXPECT_EQ(r.err, "Cannot open triangle file secret.raw: Permission denied\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir + "/secret.svg"));
}

// The system's reason, when the user may not write in the folder (run as
// the user nobody when the tests run as root).
TEST(ViewCommand, PictureInAFolderThatMayNotBeWritten)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/t.raw", std::string("g\n") + triangle_line);
    std::filesystem::create_directory(dir + "/locked");
    ASSERT_EQ(chmod((dir + "/locked").c_str(), 0555), 0);
    command_result r = run_program_unprivileged(dir, ZOBRIX_VIEW_COMMAND, {"t.raw", "locked/t.svg"});
    EXPECT_EQ(r.err, "Cannot create picture file locked/t.svg: Permission denied\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir + "/locked/t.svg"));
}

// A unit cube whose six faces are groups named after the side they are on
// (the front at +z, as OBJ models are made), two triangles each.
std::string square(const char* name, const char* a, const char* b, const char* c, const char* d)
{
    return std::string(name) + "\n" + a + " " + b + " " + c + " \n" + a + " " + c + " " + d + " \n";
}

std::string named_faces()
{
    return square("front", "0 0 1", "1 0 1", "1 1 1", "0 1 1") + square("back", "0 0 0", "1 0 0", "1 1 0", "0 1 0") +
           square("left", "0 0 0", "0 0 1", "0 1 1", "0 1 0") + square("right", "1 0 0", "1 0 1", "1 1 1", "1 1 0") +
           square("top", "0 1 0", "1 1 0", "1 1 1", "0 1 1") + square("bottom", "0 0 0", "1 0 0", "1 0 1", "0 0 1");
}

struct view_case {
    const char* view;
    int right_half;   // +x runs toward the picture's right (1), left (-1), or neither (0)
    int upper_half;   // +y runs up the picture (1), down (-1), or neither (0)
    int z_right;      // +z runs toward the right, ...
    int z_up;         // ... and up
};

// Each view draws the face it looks at last, over the whole frame, and is
// turned as the manual says: a mark in the cube's corner at +x, +y, +z (a
// small triangle just outside it) lands in the quarter of the picture the
// view puts that corner in.
TEST(ViewCommand, EachViewShowsTheFaceItLooksAtTurnedAsTheManualSays)
{
    const std::vector<view_case> cases = {
        {"front", 1, 1, 0, 0}, {"back", -1, 1, 0, 0},  {"left", 0, 1, 1, 0},
        {"right", 0, 1, -1, 0}, {"top", 1, 0, 0, -1},  {"bottom", 1, 0, 0, 1},
    };
    std::string dir = make_temp_dir();
    // Far enough out that it shows in every view; small enough not to move
    // the frame much.
    write_file(dir + "/cube.raw", named_faces() + "mark\n1.2 1.2 1.2 1.25 1.2 1.2 1.2 1.25 1.25 \n");
    for (const view_case& c : cases) {
        std::string picture = std::string(c.view) + ".svg";
        command_result r = run_view(dir, {"--view", c.view, "cube.raw", picture});
        ASSERT_EQ(r.status, 0) << c.view << r.out;
        svg_summary svg = read_svg(dir, dir + "/" + picture);
        ASSERT_TRUE(svg.parsed) << svg.error;
        ASSERT_EQ(svg.legend.size(), 7u);
        ASSERT_EQ(svg.shapes.size(), 13u);
        // The last two triangles drawn, before the mark outside the cube,
        // are the face the view looks at.
        std::vector<std::string> last;
        double mark_x = 0, mark_y = 0;
        for (const svg_shape& shape : svg.shapes) {
            int g = shade_of(shape.colour, svg.legend);
            ASSERT_GE(g, 0) << c.view;
            const std::string& name = svg.legend[static_cast<std::size_t>(g)].name;
            if (name == "mark") {
                mark_x = (shape.coords[0] + shape.coords[2] + shape.coords[4]) / 3;
                mark_y = (shape.coords[1] + shape.coords[3] + shape.coords[5]) / 3;
            } else {
                last.push_back(name);
            }
        }
        ASSERT_EQ(last.size(), 12u);
        EXPECT_EQ(last[10], c.view);
        EXPECT_EQ(last[11], c.view);
        // The picture's middle is (400, 300); its y runs down.
        int sx = c.right_half + c.z_right, sy = c.upper_half + c.z_up;
        EXPECT_EQ(mark_x > 400, sx > 0) << c.view << " " << mark_x;
        EXPECT_EQ(mark_y < 300, sy > 0) << c.view << " " << mark_y;
    }
}

// iso is the view without the option; the option may stand before, between
// or after the names, as --view=NAME too, the last one counting; after
// "--" every argument is a name.
TEST(ViewCommand, WhereTheViewOptionStands)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/house.raw", fixture("house.raw"));
    ASSERT_EQ(run_view(dir, {"house.raw", "plain.svg"}).status, 0);
    struct where_case {
        std::vector<std::string> args;
        const char* picture;
        const char* same_as;
    };
    const std::vector<where_case> cases = {
        {{"--view", "iso", "house.raw", "iso.svg"}, "iso.svg", "plain.svg"},
        {{"--view", "top", "house.raw", "top.svg"}, "top.svg", nullptr},
        {{"house.raw", "--view=top", "top2.svg"}, "top2.svg", "top.svg"},
        {{"house.raw", "top3.svg", "--view", "front", "--view", "top"}, "top3.svg", "top.svg"},
    };
    for (const where_case& c : cases) {
        command_result r = run_view(dir, c.args);
        EXPECT_EQ(r.out, std::string("house.raw: 22 triangles in 5 groups\nWrote ") + c.picture + "\n");
        EXPECT_EQ(r.status, 0) << c.picture;
        if (c.same_as) {
            EXPECT_EQ(read_file(dir + "/" + c.picture), read_file(dir + "/" + c.same_as)) << c.picture;
        }
    }
    EXPECT_NE(read_file(dir + "/top.svg"), read_file(dir + "/plain.svg"));

    // The file named --view, reached after "--", drawn from the top.
    write_file(dir + "/--view", fixture("house.raw"));
    command_result r = run_view(dir, {"--view=top", "--", "--view", "dashes.svg"});
    EXPECT_EQ(r.out, "--view: 22 triangles in 5 groups\nWrote dashes.svg\n");
    std::string want = read_file(dir + "/top.svg");
    for (std::size_t at; (at = want.find("house.raw")) != std::string::npos;)
        want.replace(at, 9, "--view");
    EXPECT_EQ(read_file(dir + "/dashes.svg"), want);
}

// The legend's colours are told apart: every two of the first twenty at a
// CIE76 distance of 12 or more, and of the first 35 at 25 or more (the
// palette gives 39 and 29). Each group's triangle is drawn in a shade of
// its own colour.
TEST(ViewCommand, LegendColoursAreToldApart)
{
    std::string dir = make_temp_dir();
    std::string text;
    const int groups = 35;
    for (int k = 0; k < groups; ++k) {
        std::string x = std::to_string(k);
        text += "part" + x + "\n" + x + " 0 0 " + x + ".8 0 0 " + x + " 1 0\n";
    }
    write_file(dir + "/t.raw", text);
    command_result r = run_view(dir, {"t.raw"});
    ASSERT_EQ(r.out, "t.raw: 35 triangles in 35 groups\nWrote t.svg\n");
    svg_summary svg = read_svg(dir, dir + "/t.svg");
    ASSERT_TRUE(svg.parsed) << svg.error;
    ASSERT_EQ(svg.legend.size(), static_cast<std::size_t>(groups));
    ASSERT_EQ(svg.shapes.size(), static_cast<std::size_t>(groups));

    for (int upto : {20, 35}) {
        for (int i = 0; i < upto; ++i)
            for (int j = 0; j < i; ++j) {
                lab_colour a = srgb_to_lab(svg.legend[i].colour), b = srgb_to_lab(svg.legend[j].colour);
                EXPECT_GE(cie76(&a, &b), upto == 20 ? 12 : 25)
                    << "groups " << i << " and " << j << " of " << upto << ": " << std::hex << svg.legend[i].colour
                    << " and " << svg.legend[j].colour;
            }
    }
    // The triangle of group k is the k-th from the left.
    std::vector<std::pair<double, std::uint32_t>> from_left;
    for (const svg_shape& shape : svg.shapes)
        from_left.emplace_back(shape.coords[0], shape.colour);
    std::sort(from_left.begin(), from_left.end());
    for (std::size_t k = 0; k < from_left.size(); ++k)
        EXPECT_EQ(shade_of(from_left[k].second, {svg.legend[k]}), 0) << "group " << k;
}

// Group names are any bytes but white space; the picture holds them as
// XML text, and what cannot be XML shows as the replacement character.
// Sections that repeat a name are one group; triangles before any name
// line form a group of their own.
TEST(ViewCommand, GroupNamesInTheLegend)
{
    std::string dir = make_temp_dir();
    std::string text = std::string(triangle_line) + "a&b\n" + triangle_line + "<x>\n" + triangle_line +
                       "q\"'\n" + triangle_line + "caf\xC3\xA9\n" + triangle_line + "\xFF\x01z\n" + triangle_line +
                       "a&b\n" + triangle_line + "empty\n";
    write_file(dir + "/t.raw", text);
    command_result r = run_view(dir, {"t.raw"});
    EXPECT_EQ(r.out, "t.raw: 7 triangles in 7 groups\nWrote t.svg\n");
    svg_summary svg = read_svg(dir, dir + "/t.svg");
    ASSERT_TRUE(svg.parsed) << svg.error;
    const std::vector<std::pair<std::string, long long>> want = {
        {"(no name)", 1}, {"a&b", 2}, {"<x>", 1}, {"q\"'", 1},
        {"caf\xC3\xA9", 1}, {"\xEF\xBF\xBD\xEF\xBF\xBDz", 1}, {"empty", 0}};
    ASSERT_EQ(svg.legend.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(svg.legend[i].name, want[i].first) << i;
        EXPECT_EQ(svg.legend[i].count, want[i].second) << i;
    }
}

// Past the limit of triangles drawn in full, the picture keeps what shows:
// a stack of many copies of one triangle is drawn once, and the totals say so.
TEST(ViewCommand, ManyTrianglesStayBounded)
{
    std::string dir = make_temp_dir();
    std::string text = "stack\n";
    const int copies = 200001;
    text.reserve(text.size() + copies * 20);
    for (int i = 0; i < copies; ++i)
        text += triangle_line;
    text += "dot\n5 5 5 5.0001 5 5 5 5.0001 5\n";
    write_file(dir + "/t.raw", text);
    command_result r = run_view(dir, {"t.raw"});
    EXPECT_EQ(r.out,
              "t.raw: 200002 triangles in 2 groups; over 200000 triangles: only those on top at a pixel drawn "
              "(2), those under a pixel as 1 square\nWrote t.svg\n");
    svg_summary svg = read_svg(dir, dir + "/t.svg");
    ASSERT_TRUE(svg.parsed) << svg.error;
    ASSERT_EQ(svg.shapes.size(), 2u);
    EXPECT_EQ(svg.shapes[0].tag, "polygon");
    EXPECT_EQ(svg.shapes[1].tag, "rect");
    EXPECT_LT(read_file(dir + "/t.svg").size(), 4096u);
    EXPECT_EQ(svg.legend[0].count, copies);
}

}  // namespace

namespace {

// A flat mesh of side x side squares, two triangles each, one group.
std::string square_mesh(int side)
{
    std::string text = "mesh\n";
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            std::string x0 = std::to_string(i), x1 = std::to_string(i + 1);
            std::string y0 = std::to_string(j), y1 = std::to_string(j + 1);
            text += x0 + " " + y0 + " 0 " + x1 + " " + y0 + " 0 " + x1 + " " + y1 + " 0\n";
            text += x0 + " " + y0 + " 0 " + x1 + " " + y1 + " 0 " + x0 + " " + y1 + " 0\n";
        }
    }
    return text;
}

// Thin dark edges on large triangles, where they show the cuts; none on a
// fine mesh, whose triangles are then drawn unsmoothed so that no seam
// lets the background through.
TEST(ViewCommand, EdgesOnlyOnLargeTriangles)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/house.raw", fixture("house.raw"));
    write_file(dir + "/fine.raw", square_mesh(60));
    ASSERT_EQ(run_view(dir, {"house.raw"}).status, 0);
    ASSERT_EQ(run_view(dir, {"fine.raw"}).status, 0);
    const std::string edges = "#model polygon{stroke:#000;stroke-opacity:.3;stroke-width:.5;stroke-linejoin:round}";
    const std::string unsmoothed = "#model{shape-rendering:crispEdges}";
    std::string house = read_file(dir + "/house.svg"), fine = read_file(dir + "/fine.svg");
    EXPECT_NE(house.find(edges), std::string::npos);
    EXPECT_EQ(house.find(unsmoothed), std::string::npos);
    EXPECT_EQ(fine.find("stroke:#000"), std::string::npos);
    EXPECT_NE(fine.find(unsmoothed), std::string::npos);
}

// Thousands of large triangles piled on one another are more pairs than
// the overlaps are compared for: drawn by centres, and the totals say so.
TEST(ViewCommand, TooManyOverlapsAreSaid)
{
    std::string dir = make_temp_dir();
    std::string text = "pile\n";
    for (int i = 0; i < 3000; ++i)
        text += "0 0 " + std::to_string(i) + " 9 0 " + std::to_string(i) + " 0 9 " + std::to_string(i) + "\n";
    write_file(dir + "/t.raw", text);
    command_result r = run_view(dir, {"--view", "front", "t.raw"});
    EXPECT_EQ(r.out, "t.raw: 3000 triangles in 1 group; too many overlaps to compare: drawn by the depth of their "
                     "centres\nWrote t.svg\n");
    EXPECT_EQ(r.status, 0);
}

// The legend fits the picture whatever the number of groups: every entry
// inside it, none over another; past 1,000 groups the rest are summed up
// in one line.
TEST(ViewCommand, LegendOfAnySizeFitsThePicture)
{
    std::string dir = make_temp_dir();
    for (int groups : {50, 1003}) {
        std::string text;
        for (int k = 0; k < groups; ++k) {
            std::string x = std::to_string(k % 40), y = std::to_string(k / 40);
            text.append("a_group_with_a_name_far_too_long_for_its_column_").append(std::to_string(k)).append("\n");
            text.append(x).append(" ").append(y).append(" 0 ").append(x).append(".5 ").append(y);
            text.append(" 0 ").append(x).append(" ").append(y).append(".5 0\n");
        }
        std::string name = std::to_string(groups) + "_groups";
        write_file(dir + "/" + name + ".raw", text);
        ASSERT_EQ(run_view(dir, {name + ".raw"}).status, 0);
        svg_summary svg = read_svg(dir, dir + "/" + name + ".svg");
        ASSERT_TRUE(svg.parsed) << svg.error;
        ASSERT_EQ(svg.legend.size(), static_cast<std::size_t>(std::min(groups, 1000)));
        EXPECT_EQ(svg.more, groups > 1000 ? "and 3 more groups, 3 triangles" : "");
        std::vector<std::pair<double, double>> at;
        for (const svg_legend_entry& e : svg.legend) {
            EXPECT_GE(e.x, 0);
            EXPECT_GE(e.y, 580);  // below the model's part of the picture
            // The square, and the count right-aligned 190 - 12 pixels on.
            EXPECT_LE(e.x + 178, svg.width);
            EXPECT_LE(e.y + 18, svg.height);
            at.emplace_back(e.x, e.y);
        }
        std::sort(at.begin(), at.end());
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_TRUE(at[i].first >= at[i - 1].first + 190 || at[i].second >= at[i - 1].second + 18) << i;
    }
}

}  // namespace

namespace {

// "-" as the picture is standard output, and the summary then goes to
// standard error; a name given without a dot gets ".svg" only when it is new
// or a plain file: a device, or a folder, is taken as named.
TEST(ViewCommand, PictureToStandardOutputOrAsNamed)
{
    const std::string text = std::string("g\n") + triangle_line;
    std::string dir = make_temp_dir();
    write_file(dir + "/t.raw", text);
    ASSERT_EQ(run_view(dir, {"t.raw", "file.svg"}).status, 0);
    command_result r = run_view(dir, {"t.raw", "-"});
    EXPECT_EQ(r.out, read_file(dir + "/file.svg"));
    EXPECT_EQ(r.err, "t.raw: 1 triangle in 1 group\nWrote the picture to standard output\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(folder_files(dir), (std::vector<std::string>{"file.svg", "t.raw"}));

    struct row {
        const char* what;
        const char* name;
        std::string out;
        std::string err;
        int status;
        std::vector<std::string> files;  // the folder's files after the run
    };
    const row rows[] = {
        {"a device that fails every write", "full", "", "Error writing full\n", 1, {"full", "pics", "plain", "t.raw"}},
        {"a device that takes every write", "null", "t.raw: 1 triangle in 1 group\nWrote null\n", "", 0,
         {"null", "pics", "plain", "t.raw"}},
        {"a folder", "pics", "", "Cannot create picture file pics: Is a directory\n", 1, {"pics", "plain", "t.raw"}},
        {"a plain file", "plain", "t.raw: 1 triangle in 1 group\nWrote plain.svg\n", "", 0,
         {"pics", "plain", "plain.svg", "t.raw"}},
    };
    for (const row& c : rows) {
        dir = make_temp_dir();
        write_file(dir + "/t.raw", text);
        write_file(dir + "/plain", "a file of the user's");
        std::filesystem::create_directory(dir + "/pics");
        if (std::string(c.name) == "full" || std::string(c.name) == "null") {
            ASSERT_EQ(symlink(c.name == std::string("full") ? "/dev/full" : "/dev/null", (dir + "/" + c.name).c_str()),
                      0);
        }
        // As an ordinary user, who could never put a file in a device's place.
        r = run_program_unprivileged(dir, ZOBRIX_VIEW_COMMAND, {"t.raw", c.name});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(folder_files(dir), c.files) << c.what;
        EXPECT_EQ(read_file(dir + "/plain"), "a file of the user's") << c.what;
    }
}

}  // namespace
