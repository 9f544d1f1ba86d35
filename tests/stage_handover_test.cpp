// The command hands the polygons it wrote to the triangle stage in memory
// when the polygon file is untouched; that must give exactly what reading
// the file gives.

#include "command_helpers.h"
#include "app/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {


// Vertices whose "%f" text reads back as another value (tiny, long, huge,
// not finite), and faces of every size, many of them degenerate.
std::string awkward_model(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::string s;
    const int vertices = 400;
    for (int i = 0; i < vertices; ++i) {
        char line[160];
        switch (i % 8) {
        case 0: std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", unit(rng) * 1e-6, unit(rng), 0.0); break;
        case 1: std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", unit(rng) * 1e7, unit(rng) * 1e3, unit(rng)); break;
        case 2: std::snprintf(line, sizeof line, "v %d %d 0\n", i % 5, (i / 5) % 3); break;  // collinear runs
        case 3: std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", unit(rng), unit(rng), unit(rng)); break;
        case 4: std::snprintf(line, sizeof line, "v 1 1 1\n"); break;  // repeated corners
        case 5: std::snprintf(line, sizeof line, "v %.12f %.12f 0.5\n", unit(rng) * 10, unit(rng) * 10); break;
        case 6: std::snprintf(line, sizeof line, "v %s 1 2\n", i % 16 == 6 ? "nan" : "inf"); break;
        default: std::snprintf(line, sizeof line, "v %.3f %.3f %.3f\n", unit(rng) * 100, unit(rng) * 100, 0.0); break;
        }
        s += line;
    }
    std::uniform_int_distribution<int> pick(1, vertices);
    std::uniform_int_distribution<int> size(0, 20);
    for (int g = 0; g < 6; ++g) {
        s += "g part" + std::to_string(g % 4) + "\n";
        for (int f = 0; f < 300; ++f) {
            int n = size(rng);
            std::string face = "f";
            for (int k = 0; k < n; ++k)
                face += ' ' + std::to_string(pick(rng)) + "/1/1";
            s += face + "\n";
        }
    }
    return s;
}

TEST(StageHandover, MemoryAndFileGiveTheSameTriangles)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", awkward_model(seed));
        command_result r = run_command(dir, {"m"});
        ASSERT_EQ(r.status, 0) << "seed " << seed;
        std::string raw = read_file(dir + "/m.raw");
        EXPECT_GT(raw.size(), 1000u);
        EXPECT_EQ(raw, run_triangle_stage(read_file(dir + "/m.pol")).raw) << "seed " << seed;
    }
}

// The polygons go over in memory only when the polygon file the triangle
// stage opens is, untouched, the one just written. A conversion whose
// corners differ from the file's text shows which road ran.
TEST(StageHandover, TheMemoryRoadRunsOnlyForTheFileJustWritten)
{
    const std::string dir = make_temp_dir();
    const std::string pol =
        "a\n3 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n";
    write_file(dir + "/m.pol", pol);
    const std::string model = "v 0 0 0\nv 2 0 0\nv 0 2 0\ng a\nf 1/ 2/ 3/\n";
    std::FILE* con = std::tmpfile();
    ASSERT_NE(con, nullptr);
    conversion c;
    ASSERT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol", 1 << 12));
    // Its polygon file goes elsewhere: m.pol is the one written above.
    pipeline p{};
    pipeline_start(&p, &c, 1, kept_budget);
    std::string elsewhere;
    output sink;
    output_to_memory(&sink, &elsewhere);
    pipeline_write_polygons(&p, &sink, con);
    output_close(&sink);
    std::fclose(con);
    written_file written{};
    written.known = path_identify((dir + "/m.pol").c_str(), &written.id);
    ASSERT_TRUE(written.known);
    std::string arg = dir + "/m";
    char name[] = "zobrix";
    char* argv[] = {name, arg.data(), nullptr};
    const run_files files = name_files(2, argv);
    // The triangles of the polygon file as the triangle stage reads it.
    auto triangles = [&]() {
        output raw;
        EXPECT_EQ(run_triangle_stage(&files, files.polygons.c_str(), &p, &written, &raw), 0);
        EXPECT_TRUE(output_place(&raw));
        return read_file(dir + "/m.raw");
    };

    EXPECT_EQ(triangles(),
              "a\n0.000000 0.000000 0.000000 2.000000 0.000000 0.000000 0.000000 2.000000 0.000000 \n");

    // Changed since it was written (another size): the file is read.
    write_file(dir + "/m.pol", pol + "\n");
    EXPECT_EQ(triangles(),
              "a\n0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n");

    // The written file's identity unknown: the file is read.
    write_file(dir + "/m.pol", pol);
    ASSERT_TRUE(path_identify((dir + "/m.pol").c_str(), &written.id));
    written.known = false;
    EXPECT_EQ(triangles(),
              "a\n0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n");
}

TEST(StageHandover, TriangleFileThatIsThePolygonFileIsRefused)
{
    // Writing the triangles there would empty the polygon file before it is
    // read, and report an empty triangle file as a success.
    std::string dir = make_temp_dir();
    const std::string pol = "a\n3 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n";
    write_file(dir + "/m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1/ 2/ 3/\n");
    for (const char* name : {"m.pol", "./m.pol"}) {
        command_result r = run_command(dir, {"m", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out.find("Converting"), std::string::npos) << name;
        std::string tail = std::string("Unable to open output file '") + name + "': it is the polygon file\n";
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << name;
        EXPECT_EQ(read_file(dir + "/m.pol"), pol) << name;
    }
}

}  // namespace
