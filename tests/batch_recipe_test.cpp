// The documented recipe (docs/dialect.md) for a folder of standard OBJ models, run as written:
// each imported, then each imported file converted, with xargs, the files
// next to each model, the console text in logs.

#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_helpers.h"

namespace {

const char* const recipe =
    "find models -name '*.obj' ! -name '*_z.obj' ! -name '*_z_[0-9]*.obj' -print0 |\n"
    "  xargs -0 -n 1 -P \"$(nproc)\" sh -c 'zobrix-import \"$1\" > \"${1%.obj}.import.log\"' sh\n"
    "find models \\( -name '*_z.obj' -o -name '*_z_[0-9]*.obj' \\) -print0 |\n"
    "  xargs -0 -n 1 -P \"$(nproc)\" sh -c 'zobrix \"$1\" > \"${1%.obj}.log\"' sh\n";

std::string model(int k)
{
    // Three small models as modelling tools write them, that differ: a
    // square, a notched pentagon, a cube face with relative numbers.
    const char* const faces[] = {"f 1 2 3 4\n", "f 1/1 2/1 3/1 5/1 4/1\n", "f -2 -3//1 -4 -5\n"};
    return "o part" + std::to_string(k) + "\nv 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 2 1.5 0\n" + faces[k];
}

void install(const std::string& bin, const std::string& name, const std::string& command)
{
    write_file(bin + "/" + name, "#!/bin/sh\nexec " + program_for_shell(command) + " \"$@\"\n");
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
}

TEST(BatchRecipe, ImportsAndConvertsEveryModelOfAFolderNextToIt)
{
    const std::string dir = make_temp_dir();
    // The recipe calls the commands by name, as installed ones would be.
    std::filesystem::create_directories(dir + "/bin");
    install(dir + "/bin", "zobrix", ZOBRIX_COMMAND);
    install(dir + "/bin", "zobrix-import", ZOBRIX_IMPORT_COMMAND);
    // A dot in a folder's name and in a model's own name: the second would
    // be read as another model's name without the import.
    const std::string names[] = {"models/a", "models/sub/b", "models/v1.2/a.v2"};
    const std::string imported[] = {"models/a_z", "models/sub/b_z", "models/v1.2/a+v2_z"};
    for (int k = 0; k < 3; k++) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + names[k]).parent_path());
        write_file(dir + "/" + names[k] + ".obj", model(k));
    }
    write_file(dir + "/recipe.sh", recipe);
    const std::string run = "cd '" + dir + "' && PATH='" + dir + "/bin':\"$PATH\" sh recipe.sh";
    ASSERT_EQ(std::system(run.c_str()), 0);

    // Each model's files and logs are what runs of its own give, alone in a
    // folder laid out the same.
    for (int k = 0; k < 3; k++) {
        const std::string alone = make_temp_dir();
        std::filesystem::create_directories(std::filesystem::path(alone + "/" + names[k]).parent_path());
        write_file(alone + "/" + names[k] + ".obj", model(k));
        const command_result i = run_program(alone, ZOBRIX_IMPORT_COMMAND, {names[k] + ".obj"});
        ASSERT_EQ(i.status, 0) << i.out;
        const command_result r = run_command(alone, {imported[k] + ".obj"});
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* ext : {".obj", ".pol", ".raw"})
            EXPECT_EQ(read_file(dir + "/" + imported[k] + ext), read_file(alone + "/" + imported[k] + ext))
                << imported[k] << ext;
        EXPECT_FALSE(read_file(dir + "/" + imported[k] + ".raw").empty()) << names[k];
        EXPECT_EQ(read_file(dir + "/" + names[k] + ".import.log"), i.out) << names[k];
        EXPECT_EQ(read_file(dir + "/" + imported[k] + ".log"), r.out) << names[k];
    }
    // Nothing was imported twice.
    EXPECT_FALSE(file_exists(dir + "/models/a_z_z.obj"));
}

}  // namespace

#endif
