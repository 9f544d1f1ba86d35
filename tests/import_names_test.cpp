// The importer's file names: plain names that zobrix reads back as
// themselves, and never one name for two models of a folder.

#include "import/import_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(ImportNames, DefaultNames)
{
    struct row {
        const char* model;
        const char* stem;
    };
    // Only a final lower-case ".obj" is dropped before "_z" goes on; without it a "=" marks the
    // stem, so "cow" gives "cow=_z". Other dots in the file name turn into "+", and a "+" or "="
    // already there gets a "=" in front, while dots in the folder stay.
    const row rows[] = {
        {"cow.obj", "cow_z"},
        {"cow", "cow=_z"},
        {"cow.v2.obj", "cow+v2_z"},
        {"cow+v2.obj", "cow=+v2_z"},
        {"cow=v2.obj", "cow==v2_z"},
        {"cow.OBJ", "cow+OBJ=_z"},
        {"v1.2/cow.obj", "v1.2/cow_z"},
        {"cow_z.obj", "cow_z_z"},
        {".obj", "_z"},
    };
    for (const row& r : rows)
        EXPECT_EQ(default_stem(r.model), r.stem) << r.model;
}

TEST(ImportNames, NoTwoModelsOfAFolderShareAFile)
{
    // Near misses for that escaping: "a.b.obj" gives "a+b_z" but "a+b.obj" gives "a=+b_z".
    const char* const models[] = {"a.obj", "a", "a.b.obj", "a+b.obj", "a=+b.obj", "a.+b.obj", "a=.b.obj",
                                  "a_z.obj", "a_z", "a_z_1.obj", "a.obj.obj", "a+obj", "a.obj=",
                                  "a==.obj", "a=.obj", "a.", "a+", "a_z_z.obj"};
    std::map<std::string, std::string> owner;
    for (const char* m : models)
        for (std::size_t parts : {1, 2, 12})
            for (std::size_t k = 1; k <= parts; ++k) {
                std::string f = part_file(default_stem(m), k, parts);
                EXPECT_NE(f, m);
                // Its own name has one dot, that of ".obj".
                EXPECT_EQ(f.find('.'), f.size() - 4) << f;
                // emplace keeps the first owner. One model may meet its own name again, since part
                // 1 of 2 and part 1 of 12 are both "_1".
                auto [at, fresh] = owner.emplace(f, m);
                EXPECT_TRUE(fresh || at->second == m) << f << " for " << m << " and " << at->second;
            }
}

TEST(ImportNames, GivenNamesReadBackAsThemselves)
{
    struct row {
        const char* given;
        bool taken;
        const char* stem;
    };
    // A given name gets no "_z" and no escaping, so a dot left after ".obj" is dropped refuses it,
    // as does an empty file name.
    const row rows[] = {
        {"mine", true, "mine"},      {"mine.obj", true, "mine"}, {"v1.2/mine", true, "v1.2/mine"},
        {"a.b", false, ""},          {"a.b.obj", false, ""},    {".obj", false, ""},
        {"mine.OBJ", false, ""},     {"dir/", false, ""},
    };
    for (const row& r : rows) {
        std::string stem;
        EXPECT_EQ(given_stem(r.given, &stem), r.taken) << r.given;
        if (r.taken) {
            EXPECT_EQ(stem, r.stem) << r.given;
        }
    }
    EXPECT_EQ(part_file("mine", 1, 1), "mine.obj");
    // The number is not padded to the width of the count.
    EXPECT_EQ(part_file("mine", 3, 12), "mine_3.obj");
}

#if !defined(_WIN32)
TEST(ImportNames, ShellWords)
{
    EXPECT_EQ(shell_word("models/cow_z"), "models/cow_z");
    EXPECT_EQ(shell_word("my cow_z"), "'my cow_z'");
    // The quote is closed, an escaped ' added, and the quote reopened.
    EXPECT_EQ(shell_word("it's"), "'it'\\''s'");
    // A leading "-" would read as an option; "./" names the same file.
    EXPECT_EQ(shell_word("-x_z"), "./-x_z");
}
#endif

}  // namespace
