// zobrix-triangulate's output as a tool nobody here wrote reads it: assimp's
// command line (Debian's assimp-utils) must find every face a triangle, as
// many as the cut gives, each with its three corners.

#include "command_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A quad, a notched heptagon (concave, five triangles), a triangle, and a
// quad by negative numbers without texture coordinates: 10 triangles.
const char* const model_text =
    "# four faces for assimp\n"
    "o plate\n"
    "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\n"
    "v 3 0 0\nv 6 0 0\nv 6 3 0\nv 5 3 0\nv 4.5 1 0\nv 4 3 0\nv 3 3 0\n"
    "v 7 0 0\nv 8 0 0\nv 8 1 0\nv 7 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "usemtl plate\n"
    "s 1\n"
    "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
    "f 5/1/1 6/2/1 7/3/1 8/4/1 9/1/1 10/2/1 11/3/1\n"
    "f 2/2/1 5/1/1 11/4/1\n"
    "f -4//1 -3//1 -2//1 -1//1\n";
constexpr long triangles = 10;

// The assimp command on the PATH, or empty.
std::string find_assimp()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        std::string_view dir = rest.substr(0, rest.find(':'));
        rest.remove_prefix(dir.size() < rest.size() ? dir.size() + 1 : rest.size());
        std::string candidate = std::string(dir.empty() ? "." : dir) + "/assimp";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// The number after "label:" on the line of assimp's report that starts with
// it; -1 when there is none.
long reported(const std::string& report, const std::string& label)
{
    std::size_t at = report.find("\n" + label + ":");
    if (at == std::string::npos)
        return -1;
    return std::strtol(report.c_str() + at + label.size() + 2, nullptr, 10);
}

std::string reported_text(const std::string& report, const std::string& label)
{
    std::size_t at = report.find("\n" + label + ":");
    if (at == std::string::npos)
        return "";
    std::size_t start = report.find_first_not_of(' ', at + label.size() + 2);
    return report.substr(start, report.find('\n', start) - start);
}

TEST(TriangulateAssimp, ReadsEveryFaceAsATriangleWithItsCorners)
{
    if (std::string(ZOBRIX_EMULATOR) != "")
        GTEST_SKIP() << "assimp is the build machine's, not the emulated target's";
    const std::string assimp = find_assimp();
    if (assimp.empty())
        GTEST_SKIP() << "assimp is not on the PATH (Debian: assimp-utils)";
    const std::string dir = make_temp_dir();
    write_file(dir + "/plate.obj", model_text);
    command_result cut = run_program(dir, ZOBRIX_TRIANGULATE_COMMAND, {"plate.obj"});
    ASSERT_EQ(cut.status, 0) << cut.out << cut.err;

    // Read as it is: assimp's reader gives each face's corners their own
    // vertices, and a triangle is a face of three.
    command_result raw = run_program(dir, assimp, {"info", "plate_tri.obj", "--raw"});
    ASSERT_EQ(raw.status, 0) << raw.out << raw.err;
    EXPECT_EQ(reported(raw.out, "Faces"), triangles) << raw.out;
    EXPECT_EQ(reported(raw.out, "Vertices"), 3 * triangles) << raw.out;
    EXPECT_EQ(reported_text(raw.out, "Primitive Types"), "triangles") << raw.out;

    // Read with assimp's own checks and clean-up, as an engine would: the
    // file passes them whole.
    command_result checked = run_program(dir, assimp, {"info", "plate_tri.obj"});
    ASSERT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(reported(checked.out, "Faces"), triangles) << checked.out;
    std::filesystem::remove_all(dir);
}

}  // namespace
