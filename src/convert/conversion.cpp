/*
 * Plans how a scanned model becomes polygon file text, and prints the console side of that plan.
 * The scan's groups and runs of face lines become a flat list of segments, and consecutive
 * segments are gathered into pieces. Vertex values are turned into text, read back and turned into
 * text again, so later work sees them as a reader of the file would. Planning comes first; the
 * pieces' results are then reported in ascending order, because the line number carries over from
 * one to the next.
 */
#include "convert/conversion.h"

#include "text/decimal_text.h"
#include "text/float_text.h"
#include "text/line_split.h"

namespace {

void list_groups(std::FILE* con, const model_scan* s)
{
    for (std::size_t i = 0; i < s->group_list.size(); ++i) {
        std::string_view name = s->names[s->group_list[i]];
        std::fprintf(con, " %s %.*s\n", decimal(i).text, static_cast<int>(name.size()), name.data());
    }
}

// The value each vertex's text reads back as.
void read_back_vertices(std::vector<Vector>* read_back, const corner_table* t)
{
    // start holds one more entry than there are vertices, so that entry i + 1 ends vertex i's
    // text.
    read_back->resize(t->start.size() - 1);
    for (std::size_t i = 0; i + 1 < t->start.size(); ++i) {
        const char* p = t->text.data() + t->start[i];
        const char* end = t->text.data() + t->start[i + 1];
        Vector& v = (*read_back)[i];
        // Six decimals survive in the text, so 0.12345678 comes back as about 0.123457.
        for (float* f : {&v.x, &v.y, &v.z})
            p += read_float(p, end, f);
    }
}

// A run's face lines as stretches of about piece_bytes, cut after a line end.
void add_run(conversion* c, const face_run* run, std::size_t piece_bytes)
{
    const char* end = c->text + run->end;
    std::size_t begin = run->begin;
    bool first = true;
    do {
        std::size_t stop = run->end;
        if (run->end - begin > piece_bytes) {
            // The test above keeps this starting point inside the run. The stretch goes on to the
            // end of the line found there, so it can exceed piece_bytes but never splits a face
            // line.
            const char* cut = find_line_end(c->text + begin + piece_bytes, end);
            stop = static_cast<std::size_t>(after_line_end(cut, end) - c->text);
        }
        c->segments.push_back(text_segment{-1, begin, stop, first, first ? run->first_line : 0});
        begin = stop;
        first = false;
    } while (begin < run->end);
}

// The segments of every section, in the polygon file's order, gathered into
// pieces of about piece_bytes of model text (a name line counts as a line).
void plan_pieces(conversion* c, std::size_t piece_bytes)
{
    const model_scan* s = &c->scan;
    for (std::size_t t = 0; t < s->group_list.size(); ++t) {
        int name = s->group_list[t];
        c->segments.push_back(text_segment{name, 0, 0, false, 0});
        int leading_name = t == 0 ? s->last_listed_name : s->last_current_name;
        if (leading_name == name)
            add_run(c, &s->runs[0], piece_bytes);
        // A negative index ends the chain; a group without runs keeps just its name line.
        for (int r = s->first_run[name]; r >= 0; r = s->runs[r].next)
            add_run(c, &s->runs[r], piece_bytes);
    }
    // A piece closes after the segment that reaches the limit: with 4096, segments of 64, 3000, 64
    // and 1000 bytes total 4128 and give starts 0 and 4.
    c->piece_start.assign(1, 0);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < c->segments.size(); ++i) {
        const text_segment& g = c->segments[i];
        bytes += g.title >= 0 ? 64 : g.end - g.begin;
        if (bytes >= piece_bytes) {
            c->piece_start.push_back(i + 1);
            bytes = 0;
        }
    }
    // Closes a last piece that stayed below the limit; without segments there are no pieces.
    if (c->piece_start.back() != c->segments.size())
        c->piece_start.push_back(c->segments.size());
}

}  // namespace

bool plan_conversion(conversion* c, std::FILE* con, const char* text, std::size_t size,
                     const char* arg, const char* outfile, std::size_t piece_bytes)
{
    std::fprintf(con, "\nReading %s for vertex count...\n", arg);
    c->text = text;
    scan_model(&c->scan, text, size);
    list_groups(con, &c->scan);
    // The group listing is already printed here, but no pieces are planned, so piece_count must
    // not be used after false.
    if (c->scan.vertex_lines == 0 || c->scan.vertex_lines > max_vertices)
        return false;
    std::fprintf(con, "Allocating memory for %s vertices.\n", decimal(c->scan.vertex_lines).text);
    std::fprintf(con, "Writing data to %s.  Please wait...\n", outfile);
    make_corner_table(&c->vertex_text, c->scan.vertices);
    read_back_vertices(&c->read_back, &c->vertex_text);
    make_corner_table(&c->read_back_text, c->read_back);
    c->segments.clear();
    plan_pieces(c, piece_bytes > 0 ? piece_bytes : 1);
    return true;
}

void report_piece(const conversion* c, std::size_t k, const piece_text* p, std::FILE* con,
                  unsigned long long* line_base)
{
    std::size_t first = c->piece_start[k];
    std::size_t note = 0;
    for (std::size_t i = first; i < c->piece_start[k + 1]; ++i) {
        const text_segment& g = c->segments[i];
        if (g.title >= 0) {
            std::string_view title = c->scan.names[g.title];
            std::fprintf(con, "Working on %.*s\n", static_cast<int>(title.size()), title.data());
            continue;
        }
        // A run's later stretches start where its previous one stopped.
        if (g.run_start)
            *line_base = g.first_line;
        for (; note < p->notes.size() && p->notes[note].segment == i; ++note)
            std::fprintf(con, "Face on line %s names vertex %s, which does not exist; face skipped.\n",
                         decimal(*line_base + p->notes[note].line).text, p->notes[note].number.c_str());
        *line_base += p->lines[i - first];
    }
}
