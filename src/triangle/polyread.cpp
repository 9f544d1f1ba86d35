/*
 * Converts a polygon file into lines of triangles, passing name lines through. polyread settles
 * the file names, opens both files and takes one of two roads: triangulate_list when list_matches
 * finds that the known list describes the opened file, else triangulate_file, which parses the
 * lines. Both roads fill a corner_texts, hand it to write_triangles and then call count_polygon,
 * so a corner is formatted once and its bytes are copied into each triangle that uses it.
 */
#include "triangle/polyread.h"

#include "convert/add_ext.h"
#include "geometry/triangulate.h"
#include "platform/files.h"
#include "text/corner_text.h"
#include "text/decimal_text.h"
#include "text/dos_text.h"
#include "text/fatal.h"
#include "text/words.h"
#include "triangle/polygon_line.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each corner's "%f %f %f " text, made once: a corner stands in several
// triangles. order follows the cuts: the corner of each place left.
struct corner_texts {
    // Points into own on the file road and into the corner table on the list road, so that table
    // has to outlive the writing.
    const char* text[max_corners];
    std::size_t size[max_corners];
    int order[max_corners];
    char own[max_corners][corner_text_max];
};

// a, b and c are the polygon's original corner numbers, not places in what is left of it. The
// line's length is known beforehand (three texts and the line break), so one request for space
// covers it.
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

// Cuts the polygon and writes its triangles.
void write_triangles(output* out, corner_texts* t, Vector* poly, int count)
{
    for (int i = 0; i < count; ++i)
        t->order[i] = i;
    int polysize = count;
    Vector v1, v2, v3;
    int cut = -1;
    for (;;) {
        // The count from before the cut is kept, because polysize is handed over to be changed
        // while order still has its old length.
        int n = polysize;
        if (!remove_triangle(poly, &polysize, &v1, &v2, &v3, &cut))
            return;
        // With no cut place given, the triangle is the corners at places 0, 1 and 2, and order
        // stays as it is.
        if (cut < 0) {
            write_triangle_line(out, t, t->order[0], t->order[1], t->order[2]);
            continue;
        }
        // The remainder wraps round the polygon's ends: with n = 5, a cut at 0 takes places 4, 0
        // and 1, and a cut at 4 takes places 3, 4 and 0.
        write_triangle_line(out, t, t->order[(cut + n - 1) % n], t->order[cut],
                            t->order[(cut + 1) % n]);
        // Closes the gap so that places keep naming the right corners: 0 1 2 3 cut at 1 becomes 0
        // 2 3.
        for (int j = cut; j < n - 1; ++j)
            t->order[j] = t->order[j + 1];
    }
}

void write_name_line(output* out, std::string_view name)
{
    output_write(out, name.data(), name.size());
    output_write(out, "\n", 1);
}

struct progress {
    std::FILE* con;
    long long cnt;    // polygons converted so far
    bool live;        // flush each number (a terminal watches)
    // The value of seconds_now() at the last flush, 0.0 before the first.
    double shown;
};

// Only the difference between two calls means anything; a steady clock is not moved when the
// system time is set.
double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void count_polygon(progress* p)
{
    ++p->cnt;
    if (p->cnt % 10 != 0)
        return;
    // The carriage return without a line break lets each number overwrite the one before it on a
    // terminal.
    std::fprintf(p->con, "%s\r", decimal(p->cnt).text);
    if (p->live) {
        // Flushing every number would cost more than the work on big models.
        double now = seconds_now();
        if (now - p->shown >= 0.1) {
            std::fflush(p->con);
            p->shown = now;
        }
    }
}

// The polygons the conversion kept, as the file would give them.
void triangulate_list(output* out, progress* prog, const polygon_list* list)
{
    corner_table table;
    make_corner_table(&table, list->vertices);
    Vector poly[max_corners];
    corner_texts texts;
    const std::vector<int>& items = list->items;
    for (std::size_t k = 0; k < items.size();) {
        int item = items[k++];
        if (item < 0) {
            write_name_line(out, list->names[static_cast<std::size_t>(-1 - item)]);
            continue;
        }
        const int* corners = items.data() + k;
        // k passes the corners before the size check, so skipping a polygon still leaves it at the
        // next entry.
        k += static_cast<std::size_t>(item);
        if (item > max_corners) {
            // The number shown is how many polygons were converted before this one: the first is
            // called 0, and a skipped polygon does not raise it.
            std::fprintf(prog->con, "Polygon %s too large (%s), skipping.\n", decimal(prog->cnt).text,
                         decimal(item).text);
            continue;
        }
        for (int i = 0; i < item; ++i) {
            std::size_t v = static_cast<std::size_t>(corners[i]);
            poly[i] = list->vertices[v];
            texts.text[i] = table.text.data() + table.start[v];
            texts.size[i] = table.start[v + 1] - table.start[v];
        }
        write_triangles(out, &texts, poly, item);
        count_polygon(prog);
    }
}

// Whether the opened polygon file is, untouched, the one the list describes,
// and the triangle file is another.
bool list_matches(const polygon_list* list, const line_reader* in, const output* out)
{
    file_identity in_id, out_id;
    // No list, an unusable one or a file that cannot be identified all lead back to parsing the
    // lines.
    if (!list || !list->usable || !file_identify(in->fd, &in_id) || !file_identify(out->fd, &out_id))
        return false;
    // A file that has grown is still the same file, so the size is compared as well.
    return in_id.regular && same_file(&in_id, &list->file) && in_id.size == list->file.size &&
           !same_file(&out_id, &in_id);
}

void triangulate_file(output* out, progress* prog, line_reader* in)
{
    Vector poly[max_corners];
    corner_texts texts;
    std::string_view line;
    while (read_line(in, &line)) {
        if (!is_polygon_line(line)) {
            std::size_t after = 0;
            std::string_view name = word_at(line, 0, &after);
            if (!name.empty())
                write_name_line(out, name);
            continue;
        }
        std::string_view digits;
        int count = polygon_count(line, &digits);
        // This check has to come before the corners are read, since poly has just max_corners
        // places.
        if (count > max_corners) {
            std::fprintf(prog->con, "Polygon %s too large (%.*s), skipping.\n", decimal(prog->cnt).text,
                         static_cast<int>(digits.size()), digits.data());
            continue;
        }
        // Corners read before the failure stay in poly, but nothing of the polygon is written, and
        // the next polygon overwrites them.
        if (!read_polygon_corners(poly, line, count)) {
            std::fprintf(prog->con, "Polygon %s has too few corners (%s), skipping.\n",
                         decimal(prog->cnt).text, decimal(count).text);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            texts.text[i] = texts.own[i];
            texts.size[i] = write_corner(texts.own[i], &poly[i]);
        }
        write_triangles(out, &texts, poly, count);
        count_polygon(prog);
    }
}

}  // namespace

// Takes the file road with a count starting at 0. Opening and closing, and looking at in->failed
// afterwards, are left to the caller.
void triangulate_lines(output* out, std::FILE* con, line_reader* in, bool show_progress)
{
    progress prog{con, 0, show_progress, 0.0};
    triangulate_file(out, &prog, in);
}

int polyread(int argc, char** argv, const polygon_list* known)
{
    if (argc < 2) {
        std::printf("Usage: infile[.pol] [outfile[.raw]]\n");
        std::exit(1);
    }
    std::string infile = argv[1];
    std::string outfile = argc > 2 ? argv[2] : argv[1];
    // Forcing the extension here turns a lone "model.pol" into "model.raw"; the unforced call
    // below then finds a dot and leaves the name alone.
    if (argc <= 2)
        add_ext(&outfile, "raw", 1);
    add_ext(&infile, "pol", 1);
    add_ext(&outfile, "raw", 0);

    line_reader in;
    if (!reader_open(&in, infile.c_str(), dos_text_files))
        fatal("Unable to open input file '%s'\n", infile.c_str());
    // Opening the triangle file would empty the polygon file before a line
    // of it is read, and the run would end as if there were no polygons.
    file_identity in_id, out_id;
    // When either file cannot be identified there is nothing to compare, and the run goes on to
    // open the output.
    if (file_identify(in.fd, &in_id) && path_identify(outfile.c_str(), &out_id) &&
        same_file(&in_id, &out_id))
        fatal("Unable to open output file '%s': it is the polygon file\n", outfile.c_str());
    output out;
    if (!output_open(&out, outfile.c_str(), dos_text_files))
        fatal("Unable to open output file '%s'\n", outfile.c_str());
    std::printf("Converting polygons to triangles...\n");

    progress prog{stdout, 0, stdout_is_terminal(), 0.0};
    if (list_matches(known, &in, &out))
        triangulate_list(&out, &prog, known);
    else
        triangulate_file(&out, &prog, &in);

    // The flag is taken before the reader is closed, and both files are closed before either
    // message, since fatal ends the process. If reading and writing both failed, the read error is
    // the one told.
    bool read_failed = in.failed;
    reader_close(&in);
    bool written = output_close(&out);
    if (read_failed)
        fatal("Error reading %s\n", infile.c_str());
    if (!written)
        fatal("Error writing %s\n", outfile.c_str());
    return 0;
}
