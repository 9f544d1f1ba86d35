// The work is cut into pieces and made on several threads; the files and the
// console text must be those of one thread, wherever the pieces' edges fall.

#include "app/pipeline.h"
#include "app/thread_count.h"
#include "command_helpers.h"
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// A model of n faces of 3 to 8 corners over 5000 vertices, in 20 groups:
// about 80 bytes a face, so that its pieces reach their largest size.
std::string large_model(int faces)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_int_distribution<int> pick(1, 5000);
    std::string s;
    char line[96];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", coord(rng), coord(rng), coord(rng));
        s += line;
    }
    for (int f = 0; f < faces; ++f) {
        if (f % (faces / 20) == 0)
            s += "g part" + std::to_string(f / (faces / 20)) + "\n";
        s += 'f';
        for (int k = 3 + f % 6; k > 0; --k)
            s += ' ' + std::to_string(pick(rng)) + "/1";
        s += '\n';
    }
    return s;
}

// What the slots hold at the end of a run through the pipeline, as the
// command plans it on that many threads: the bytes of their buffers, and
// whether any slot held a polygon text and a triangle text at once.
struct slot_memory {
    std::size_t bytes;
    bool both_texts;
    std::string pol, raw;
};

slot_memory run_pipeline(const std::string& model, int threads)
{
    slot_memory m{0, false, "", ""};
    std::FILE* con = std::tmpfile();
    conversion c;
    EXPECT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol",
                                pipeline_piece_bytes(model.size(), threads)));
    pipeline p{};
    pipeline_start(&p, &c, threads, kept_budget);
    output o;
    output_to_memory(&o, &m.pol);
    pipeline_write_polygons(&p, &o, con);
    output_close(&o);
    output_to_memory(&o, &m.raw);
    progress prog = start_progress(con, false);
    pipeline_write_triangles(&p, &o, &prog);
    output_close(&o);
    pipeline_stop(&p);
    for (const piece_slot& s : p.slots) {
        const std::size_t text = s.polygons.text.buf.capacity(), triangles = s.triangles.buf.capacity();
        m.bytes += text + triangles + s.chunk.items.capacity() * sizeof(int);
        m.both_texts = m.both_texts || (text > 0 && triangles > 0);
    }
    std::fclose(con);
    return m;
}

// The jobs in flight share one budget: on 16, 64 or 256 threads the slots
// hold about what they hold on two (less than 1.6 times), not 8 to 128 times
// as much; a slot holds one job's text at a time, in a buffer sized to its
// piece. The bytes are the same.
TEST(Pipeline, SlotsTakeTheSameMemoryWhateverTheThreads)
{
    // Big enough that on 16 threads and more the pieces the threads alone
    // would give take more than the budget.
    const std::string model = large_model(300000);
    ASSERT_GT(piece_bytes(model.size(), 16) * 32, in_flight_text);
    const slot_memory two = run_pipeline(model, 2);
    EXPECT_FALSE(two.both_texts);
    for (int threads : {16, 64, 256}) {
        const slot_memory many = run_pipeline(model, threads);
        EXPECT_LT(many.bytes * 5, two.bytes * 8) << threads << " threads: " << many.bytes << " bytes, on two "
                                                 << two.bytes;
        EXPECT_FALSE(many.both_texts) << threads << " threads";
        EXPECT_TRUE(many.pol == two.pol && many.raw == two.raw) << threads << " threads";
    }
}

// The pieces of a large model on many threads are smaller, so that the
// model text of the jobs in flight (two a thread) stays within the budget,
// up to the most threads a run takes; on one or two threads the pieces are
// what the threads alone give.
TEST(Pipeline, PiecesInFlightShareOneBudget)
{
    for (std::size_t model : {std::size_t{1} << 20, std::size_t{80} << 20, std::size_t{1} << 30}) {
        for (int threads = 1; threads <= 256; ++threads) {
            const std::size_t bytes = pipeline_piece_bytes(model, threads), alone = piece_bytes(model, threads);
            const std::size_t slots = 2 * static_cast<std::size_t>(threads);
            if (threads <= 2) {
                EXPECT_EQ(bytes, alone) << model << " bytes, " << threads << " threads";
                continue;
            }
            EXPECT_LE(bytes, alone) << model << " bytes, " << threads << " threads";
            EXPECT_GE(bytes, smallest_piece_bytes) << model << " bytes, " << threads << " threads";
            EXPECT_LE(slots * bytes, in_flight_text) << model << " bytes, " << threads << " threads";
        }
    }
}

// Jobs that find no memory on the workers (every one of them, or those of
// the larger pieces): the workers are halved until the jobs are made, on the
// calling thread alone at the last, and the files and the console text are
// those of one thread.
TEST(Pipeline, JobsShortOfMemoryAreMadeAgainOnFewerThreads)
{
    const std::string model = edge_model(5, 4000);
    auto run = [&](int threads, std::size_t limit, std::string* pol, std::string* raw, int* retries,
                   std::size_t* workers_left) {
        std::FILE* con = std::tmpfile();
        ASSERT_NE(con, nullptr);
        conversion c;
        ASSERT_TRUE(plan_conversion(&c, con, model.data(), model.size(), "m", "m.pol", model.size() / 40));
        ASSERT_GT(piece_count(&c), 20u);
        pipeline p{};
        p.worker_text_limit = limit;
        pipeline_start(&p, &c, threads, kept_budget);
        output o;
        output_to_memory(&o, pol);
        pipeline_write_polygons(&p, &o, con);
        output_close(&o);
        output_to_memory(&o, raw);
        progress prog = start_progress(con, false);
        pipeline_write_triangles(&p, &o, &prog);
        output_close(&o);
        *retries = p.retries;
        *workers_left = p.workers.size();
        pipeline_stop(&p);
        pol->append(read_and_close(con));
    };
    std::string pol1, raw1;
    int retries = 0;
    std::size_t left = 0;
    run(1, 0, &pol1, &raw1, &retries, &left);
    EXPECT_EQ(retries, 0);
    // Half the pieces' polygon texts are longer than this.
    const std::size_t median = pol1.size() / 40;
    for (int threads : {2, 8}) {
        for (std::size_t limit : {std::size_t{1}, median}) {
            const std::string what = std::to_string(threads) + " threads, jobs of more than " +
                                     std::to_string(limit) + " bytes failing";
            std::string pol, raw;
            run(threads, limit, &pol, &raw, &retries, &left);
            EXPECT_GE(retries, 1) << what;
            if (limit == 1) {
                EXPECT_EQ(left, 0u) << what;
            }
            EXPECT_TRUE(pol == pol1) << what;
            EXPECT_TRUE(raw == raw1) << what;
        }
    }
}

// Under a limit on address space that one thread runs in with room to
// spare, runs on many threads find no memory for some jobs: they go on with
// fewer threads and end as the one-thread run ends, byte for byte.
TEST(Pipeline, ShortOfMemoryOnManyThreadsEndsAsOneThread)
{
    if (!address_space_limits_work())
        GTEST_SKIP() << "a limit on address space cannot be tried here";
    const std::string model = large_model(30000);
    const run_output one = run_with_threads(model, "1");
    ASSERT_EQ(one.r.status, 0);
    auto limited = [&](const char* threads, unsigned long long mib) {
        std::string dir = make_temp_dir();
        write_file(dir + "/m.obj", model);
        setenv("ZOBRIX_THREADS", threads, 1);
        run_output o{run_program_limited(dir, ZOBRIX_COMMAND, {"m"}, {mib << 20, 0, 0, false, false}), "", ""};
        unsetenv("ZOBRIX_THREADS");
        o.pol = read_file_if_any(dir + "/m.pol");
        o.raw = read_file_if_any(dir + "/m.raw");
        return o;
    };
    // The least address space, in MiB, that one thread runs in.
    unsigned long long low = 1, high = 1024;
    ASSERT_EQ(limited("1", high).r.status, 0);
    while (high - low > 1) {
        const unsigned long long mid = (low + high) / 2;
        (limited("1", mid).r.status == 0 ? high : low) = mid;
    }
    for (const char* threads : {"15", "64", "256"}) {
        for (unsigned long long mib : {2 * high, 4 * high, 8 * high, 16 * high, 32 * high}) {
            const std::string what = std::string(threads) + " threads in " + std::to_string(mib) +
                                     " MiB (one thread runs in " + std::to_string(high) + ")";
            const run_output many = limited(threads, mib);
            EXPECT_EQ(many.r.status, 0) << what << ": " << many.r.out.substr(many.r.out.rfind('\n', many.r.out.size() - 2));
            EXPECT_TRUE(many.r.out == one.r.out) << what;
            EXPECT_TRUE(many.r.err.empty()) << what << ": " << many.r.err;
            EXPECT_TRUE(many.pol == one.pol) << what;
            EXPECT_TRUE(many.raw == one.raw) << what;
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
