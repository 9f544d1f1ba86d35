// The README's recipe for a folder of models, run as written: one run per
// model with xargs, the files next to each model, its console text in a log.

#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_helpers.h"

namespace {

const char* const recipe =
    "find models -name '*.obj' -print0 |\n"
    "  xargs -0 -n 1 -P \"$(nproc)\" sh -c 'zobrix \"$1\" > \"${1%.obj}.log\"' sh\n";

std::string model(int k)
{
    // Three small models that differ: a square, a notched pentagon, a cube face.
    const char* const faces[] = {"f 1/ 2/ 3/ 4/\n", "f 1/ 2/ 3/ 5/ 4/\n", "f 4/ 3/ 2/ 1/\n"};
    return "g part" + std::to_string(k) +
           "\nv 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 2 1.5 0\n" + faces[k];
}

TEST(BatchRecipe, ConvertsEveryModelOfAFolderNextToIt)
{
    const std::string dir = make_temp_dir();
    // The recipe calls the command by name, as an installed one would be.
    std::filesystem::create_directories(dir + "/bin");
    write_file(dir + "/bin/zobrix", "#!/bin/sh\nexec " + command_for_shell() + " \"$@\"\n");
    std::filesystem::permissions(dir + "/bin/zobrix", std::filesystem::perms::owner_all);
    const char* const names[] = {"models/a.obj", "models/sub/b.obj", "models/v1.2/c.obj"};
    for (int k = 0; k < 3; k++) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + names[k]).parent_path());
        write_file(dir + "/" + names[k], model(k));
    }
    write_file(dir + "/recipe.sh", recipe);
    const std::string run = "cd '" + dir + "' && PATH='" + dir + "/bin':\"$PATH\" sh recipe.sh";
    ASSERT_EQ(std::system(run.c_str()), 0);

    // Each model's files and log are what a run of its own gives.
    for (int k = 0; k < 3; k++) {
        const std::string alone = make_temp_dir();
        write_file(alone + "/m.obj", model(k));
        const command_result r = run_command(alone, {"m"});
        ASSERT_EQ(r.status, 0);
        const std::string stem = dir + "/" + std::string(names[k]).substr(0, std::string(names[k]).size() - 4);
        EXPECT_EQ(read_file(stem + ".pol"), read_file(alone + "/m.pol")) << names[k];
        EXPECT_EQ(read_file(stem + ".raw"), read_file(alone + "/m.raw")) << names[k];
        EXPECT_FALSE(read_file(stem + ".raw").empty()) << names[k];
        std::string log = read_file(stem + ".log");
        const std::string arg = names[k];
        const std::string pol = stem.substr(dir.size() + 1) + ".pol";
        std::string expect = r.out;
        expect.replace(expect.find("Reading m "), 10, "Reading " + arg + " ");
        expect.replace(expect.find("Writing data to m.pol"), 21, "Writing data to " + pol);
        EXPECT_EQ(log, expect) << names[k];
    }
}

}  // namespace

#endif
