// The work is cut into pieces and made on several threads; the files and the
// console text must be those of one thread, wherever the pieces' edges fall.

#include "app/pipeline.h"
#include "app/thread_count.h"
#include "command_helpers.h"
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// A model with everything whose order or numbering could slip at a piece
// edge: faces before the first group line (written in two sections), groups
// that come back, faces naming vertices that do not exist (their line numbers
// are told), polygons too large to cut, blank and CR LF line ends, a name
// line every few faces and long stretches without one.
std::string edge_model(unsigned seed, int faces)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    std::uniform_int_distribution<int> pick(1, 300);
    std::uniform_int_distribution<int> size(3, 19);
    std::uniform_int_distribution<int> roll(0, 99);
    std::string s;
    for (int i = 0; i < 300; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", coord(rng), coord(rng), coord(rng));
        s += line;
    }
    s += "g last\n";
    s += "f 1/ 2/ 3/\nf 4/ 5/ 6/ 7/\n";  // before any group line but one
    s += "g first\n";
    for (int f = 0; f < faces; ++f) {
        int r = roll(rng);
        if (r < 3)
            s += "g group" + std::to_string(roll(rng) % 7) + "\n";
        else if (r < 4)
            s += "g last\n";
        else if (r < 5)
            s += "\n";
        std::string face = "f";
        int n = size(rng);
        for (int k = 0; k < n; ++k)
            face += ' ' + std::to_string(r == 5 && k == 1 ? 301 + k : pick(rng)) + "/1/1";
        s += face + (r == 6 ? "\r\n" : "\n");
    }
    return s;
}

struct run_output {
    command_result r;
    std::string pol;
    std::string raw;
};

run_output run_with_threads(const std::string& model, const char* threads)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/m.obj", model);
    setenv("ZOBRIX_THREADS", threads, 1);
    run_output o{run_command(dir, {"m"}), "", ""};
    unsetenv("ZOBRIX_THREADS");
    o.pol = read_file_if_any(dir + "/m.pol");
    o.raw = read_file_if_any(dir + "/m.raw");
    return o;
}

// How many pieces the run on that many threads cuts the model into, as the
// command plans it: with more than one, its threads really start.
std::size_t pieces_for(const std::string& model, int threads)
{
    std::FILE* con = std::tmpfile();
    conversion c;
    const bool planned = plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol",
                                         piece_bytes(model.size(), threads));
    std::fclose(con);
    return planned ? piece_count(&c) : 0;
}

// The example house with its faces written a hundred times over: a real
// model, big enough to be cut into pieces.
std::string example_repeated()
{
    const std::string house = read_file(std::string(ZOBRIX_SOURCE_DIR) + "/examples/house.obj");
    std::string vertices, faces;
    std::size_t at = 0;
    while (at < house.size()) {
        std::size_t end = house.find('\n', at);
        end = end == std::string::npos ? house.size() : end + 1;
        (house.compare(at, 2, "v ") == 0 ? vertices : faces) += house.substr(at, end - at);
        at = end;
    }
    std::string s = vertices;
    for (int k = 0; k < 100; ++k)
        s += faces;
    return s;
}

TEST(Pipeline, EveryThreadCountGivesTheSameBytes)
{
    struct model_case {
        const char* name;
        std::string text;
    };
    const model_case cases[] = {
        {"example, its faces a hundred times", example_repeated()},
        {"edges 1", edge_model(1, 6000)},
        {"edges 2", edge_model(2, 30000)},
    };
    for (const model_case& c : cases) {
        run_output one = run_with_threads(c.text, "1");
        ASSERT_EQ(one.r.status, 0) << c.name;
        if (&c != &cases[0]) {
            EXPECT_NE(one.r.out.find("too large"), std::string::npos) << c.name;
            EXPECT_NE(one.r.out.find("which does not exist"), std::string::npos) << c.name;
        }
        for (const char* threads : {"2", "7"}) {
            EXPECT_GT(pieces_for(c.text, std::atoi(threads)), 1u) << c.name << ": no thread would start";
            run_output many = run_with_threads(c.text, threads);
            EXPECT_EQ(many.r.status, 0) << c.name << ", " << threads << " threads";
            EXPECT_TRUE(many.r.out == one.r.out) << c.name << ", " << threads << " threads: console";
            EXPECT_TRUE(many.pol == one.pol) << c.name << ", " << threads << " threads: polygon file";
            EXPECT_TRUE(many.raw == one.raw) << c.name << ", " << threads << " threads: triangle file";
        }
    }
}

// The polygons kept from the polygon file's pieces, none, some (a budget
// that holds a few pieces) or all, on one thread and on three: the same
// files and console text.
TEST(Pipeline, KeptPolygonsCutAsPolygonsReadAgain)
{
    const std::string model = edge_model(4, 3000);
    const std::size_t piece = model.size() / 20;
    auto run = [&](int threads, std::size_t limit, std::string* pol, std::string* raw, std::size_t* kept,
                   std::size_t* pieces) {
        std::FILE* con = std::tmpfile();
        ASSERT_NE(con, nullptr);
        conversion c;
        ASSERT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol", piece));
        *pieces = piece_count(&c);
        ASSERT_GT(*pieces, 10u);
        pipeline p{};
        pipeline_start(&p, &c, threads, limit);
        output o;
        output_to_memory(&o, pol);
        pipeline_write_polygons(&p, &o, con);
        {
            // Every polygon job is made: the kept ones are within the
            // budget, not over it by a piece.
            std::lock_guard<std::mutex> held(p.lock);
            EXPECT_LE(p.kept_bytes, limit) << threads << " threads";
        }
        output_close(&o);
        output t;
        output_to_memory(&t, raw);
        progress prog = start_progress(con, false);
        pipeline_write_triangles(&p, &t, &prog);
        output_close(&t);
        pipeline_stop(&p);
        *kept = p.kept_count;
        std::string console = read_and_close(con);
        pol->append(console);
    };
    std::string pol0, raw0;
    std::size_t kept = 0, pieces = 0;
    run(1, 0, &pol0, &raw0, &kept, &pieces);
    EXPECT_EQ(kept, 0u);
    ASSERT_NE(raw0.find("group"), std::string::npos);
    for (int threads : {1, 3}) {
        for (std::size_t limit : {4 * piece, kept_budget}) {
            std::string pol, raw;
            run(threads, limit, &pol, &raw, &kept, &pieces);
            EXPECT_GT(kept, 0u) << threads << " threads, " << limit;
            if (limit < kept_budget) {
                EXPECT_LT(kept, pieces / 2) << "a budget of " << limit << " bytes";
            } else {
                EXPECT_EQ(kept, pieces);
            }
            EXPECT_TRUE(pol == pol0) << threads << " threads, " << limit;
            EXPECT_TRUE(raw == raw0) << threads << " threads, " << limit;
        }
    }
}

// A full disk under either file, on one thread and with pieces in flight on
// three: the failure is told once, at the end, as with one thread, and the
// run ends (a worker left waiting would hang it). The full disk is /dev/full
// in the file's place, or a limit on the size of a file the run may write
// (a real file that stops growing part way).
TEST(Pipeline, AFullDiskIsToldOnceWhateverTheThreads)
{
    const bool dev_full = access("/dev/full", W_OK) == 0;
    const std::string model = edge_model(4, 20000);
    const run_output one = run_with_threads(model, "1");
    ASSERT_EQ(one.r.status, 0);
    ASSERT_GT(one.raw.size(), one.pol.size());
    ASSERT_GT(pieces_for(model, 3), 1u);
    const std::string converted = one.r.out.substr(0, one.r.out.find("Converting"));
    enum class full { device, size_limit };
    for (const char* threads : {"1", "3"}) {
        for (const char* file : {"m.pol", "m.raw"}) {
            for (full way : {full::device, full::size_limit}) {
                const std::string what = std::string(threads) + " threads, " + file +
                                         (way == full::device ? " on /dev/full" : " past a file size limit");
                if (way == full::device && !dev_full)
                    continue;  // the file size limit stands in for it
                const bool polygons = file == std::string("m.pol");
                std::string dir = make_temp_dir();
                write_file(dir + "/m.obj", model);
                run_limits limits{};
                if (way == full::device) {
                    ASSERT_EQ(symlink("/dev/full", (dir + "/" + file).c_str()), 0);
                    // Never the machine's own device node, whatever the run does.
                    limits.unprivileged = true;
                } else
                    limits.file_size = polygons ? one.pol.size() / 2 : one.pol.size();
                setenv("ZOBRIX_THREADS", threads, 1);
                command_result r = run_program_limited(dir, ZOBRIX_COMMAND, {"m"}, limits);
                unsetenv("ZOBRIX_THREADS");
                EXPECT_EQ(r.status, 1) << what;
                EXPECT_TRUE(r.out == (polygons ? converted : one.r.out) + "Error writing " + file + "\n") << what;
                if (polygons) {
                    EXPECT_FALSE(file_exists(dir + "/m.raw")) << what;
                }
            }
        }
    }
}

// The pieces' texts, console reports and polygons, put end to end, must be
// the one-piece result, for pieces of every size down to one byte: so every
// edge, inside a group, inside a CR LF, on a name line, is tried.
TEST(Pipeline, PiecesPutTogetherAreTheWhole)
{
    const std::string model = edge_model(3, 120);
    auto make = [&](std::size_t bytes, std::string* pol, std::string* console, polygon_chunk* all) {
        std::FILE* con = std::tmpfile();
        ASSERT_NE(con, nullptr);
        conversion c;
        ASSERT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol", bytes));
        piece_text piece;
        polygon_chunk chunk;
        unsigned long long line_base = 0;
        for (std::size_t k = 0; k < piece_count(&c); ++k) {
            // Every other piece's polygons made with its text, from one
            // reading of the model: the same polygons, the same text.
            polygon_chunk with_text;
            format_piece(&c, k, &piece, k % 2 ? &with_text : nullptr);
            pol->append(piece.text.buf.data(), piece.text.len);
            report_piece(&c, k, &piece, con, &line_base);
            piece_polygons(&c, k, &chunk);
            if (k % 2) {
                EXPECT_EQ(with_text.items, chunk.items) << bytes << " piece " << k;
                EXPECT_EQ(with_text.names, chunk.names) << bytes << " piece " << k;
            }
            for (int head : chunk.items)
                all->items.push_back(head < 0 ? head - static_cast<int>(all->names.size()) : head);
            all->names.insert(all->names.end(), chunk.names.begin(), chunk.names.end());
        }
        *console = read_and_close(con);
    };
    std::string whole_pol, whole_console;
    polygon_chunk whole;
    make(model.size() + 1, &whole_pol, &whole_console, &whole);
    EXPECT_NE(whole_console.find("Face on line"), std::string::npos);
    for (std::size_t bytes : {1, 2, 3, 7, 50, 333, 1000}) {
        std::string pol, console;
        polygon_chunk all;
        make(bytes, &pol, &console, &all);
        EXPECT_EQ(pol, whole_pol) << bytes;
        EXPECT_EQ(console, whole_console) << bytes;
        EXPECT_EQ(all.items, whole.items) << bytes;
        EXPECT_EQ(all.names, whole.names) << bytes;
    }
}

}  // namespace
