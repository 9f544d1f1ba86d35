#include "triangle/polyread.h"

#include "convert/add_ext.h"
#include "geometry/triangulate.h"
#include "text/float_text.h"
#include "text/words.h"
#include "triangle/polygon_line.h"

#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// Each corner's "%f %f %f " text, made once per polygon: a corner stands in
// several triangles.
struct corner_texts {
    char text[max_corners][3 * (float_text_max + 1)];
    std::size_t size[max_corners];
    int order[max_corners];  // the corner text of each place left in the polygon
};

void make_corner_texts(corner_texts* t, const Vector* poly, int count)
{
    for (int i = 0; i < count; ++i) {
        char* p = t->text[i];
        for (float f : {poly[i].x, poly[i].y, poly[i].z}) {
            p += write_float(p, f);
            *p++ = ' ';
        }
        t->size[i] = static_cast<std::size_t>(p - t->text[i]);
        t->order[i] = i;
    }
}

void write_triangle_line(output* out, const corner_texts* t, int a, int b, int c)
{
    std::size_t n = t->size[a] + t->size[b] + t->size[c] + 1;
    char* p = output_space(out, n);
    for (int k : {a, b, c}) {
        std::memcpy(p, t->text[k], t->size[k]);
        p += t->size[k];
    }
    *p = '\n';
    output_commit(out, n);
}

// Cuts the polygon and writes its triangles; the corner texts follow the cuts.
void write_triangles(output* out, corner_texts* t, Vector* poly, int count)
{
    make_corner_texts(t, poly, count);
    int polysize = count;
    Vector v1, v2, v3;
    int cut = -1;
    for (;;) {
        int n = polysize;
        if (!remove_triangle(poly, &polysize, &v1, &v2, &v3, &cut))
            return;
        if (cut < 0) {
            write_triangle_line(out, t, t->order[0], t->order[1], t->order[2]);
            continue;
        }
        write_triangle_line(out, t, t->order[(cut + n - 1) % n], t->order[cut],
                            t->order[(cut + 1) % n]);
        for (int j = cut; j < n - 1; ++j)
            t->order[j] = t->order[j + 1];
    }
}

double seconds_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void fail(const char* format, const char* name)
{
    std::printf(format, name);
    std::exit(1);
}

}  // namespace

void triangulate_lines(output* out, std::FILE* con, line_reader* in, bool show_progress)
{
    Vector poly[max_corners];
    corner_texts texts;
    long long cnt = 0;
    double shown = 0.0;
    std::string_view line;
    while (read_line(in, &line)) {
        if (!is_polygon_line(line)) {
            std::size_t after = 0;
            std::string_view name = word_at(line, 0, &after);
            if (!name.empty()) {
                output_write(out, name.data(), name.size());
                output_write(out, "\n", 1);
            }
            continue;
        }
        std::string_view digits;
        int count = polygon_count(line, &digits);
        if (count > max_corners) {
            std::fprintf(con, "Polygon %lld too large (%.*s), skipping.\n", cnt,
                         static_cast<int>(digits.size()), digits.data());
            continue;
        }
        if (!read_polygon_corners(poly, line, count)) {
            std::fprintf(con, "Polygon %lld has too few corners (%d), skipping.\n", cnt, count);
            continue;
        }
        write_triangles(out, &texts, poly, count);
        ++cnt;
        if (cnt % 10 == 0) {
            std::fprintf(con, "%lld\r", cnt);
            if (show_progress) {
                double now = seconds_now();
                if (now - shown >= 0.1) {
                    std::fflush(con);
                    shown = now;
                }
            }
        }
    }
}

int polyread(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: infile[.pol] [outfile[.raw]]\n");
        std::exit(1);
    }
    std::string infile = argv[1];
    std::string outfile = argc > 2 ? argv[2] : argv[1];
    if (argc <= 2)
        add_ext(&outfile, "raw", 1);
    add_ext(&infile, "pol", 1);
    add_ext(&outfile, "raw", 0);

    line_reader in;
    if (!reader_open(&in, infile.c_str()))
        fail("Unable to open input file '%s'\n", infile.c_str());
    output out;
    if (!output_open(&out, outfile.c_str()))
        fail("Unable to open output file '%s'\n", outfile.c_str());
    std::printf("Converting polygons to triangles...\n");

    triangulate_lines(&out, stdout, &in, isatty(STDOUT_FILENO) != 0);

    bool read_failed = in.failed;
    reader_close(&in);
    bool written = output_close(&out);
    if (read_failed)
        fail("Error reading %s\n", infile.c_str());
    if (!written)
        fail("Error writing %s\n", outfile.c_str());
    return 0;
}
