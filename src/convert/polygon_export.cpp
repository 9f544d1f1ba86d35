#include "convert/polygon_export.h"

#include "convert/face_line.h"
#include "text/corner_text.h"
#include "text/decimal_text.h"
#include "text/float_text.h"
#include "text/line_split.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

// The value each vertex's text reads back as.
void read_back_vertices(std::vector<Vector>* read_back, const corner_table* t)
{
    read_back->resize(t->start.size() - 1);
    for (std::size_t i = 0; i + 1 < t->start.size(); ++i) {
        const char* p = t->text.data() + t->start[i];
        const char* end = t->text.data() + t->start[i + 1];
        Vector& v = (*read_back)[i];
        for (float* f : {&v.x, &v.y, &v.z})
            p += read_float(p, end, f);
    }
}

struct export_state {
    output* out;
    std::FILE* con;
    const model_scan* scan;
    const char* text;
    polygon_list* list;
    corner_table vertex_text;
    std::vector<int> corners;
    std::string bad;
};

void list_add(export_state* e, int item)
{
    polygon_list* l = e->list;
    if (!l->usable)
        return;
    if (l->items.size() >= polygon_list_max_items) {
        l->usable = false;
        std::vector<int>().swap(l->items);
        return;
    }
    l->items.push_back(item);
}

void write_face(export_state* e, std::string_view line, unsigned long long line_number)
{
    if (!read_face_line(&e->corners, &e->bad, line, static_cast<long>(e->scan->vertices.size()))) {
        std::fprintf(e->con, "Face on line %s names vertex %s, which does not exist; face skipped.\n",
                     decimal(line_number).text, e->bad.c_str());
        return;
    }
    char count[24];
    char* stop = std::to_chars(count, count + sizeof count, e->corners.size()).ptr;
    *stop++ = ' ';
    output_write(e->out, count, static_cast<std::size_t>(stop - count));
    const corner_table& t = e->vertex_text;
    for (int c : e->corners)
        output_write(e->out, t.text.data() + t.start[c], t.start[c + 1] - t.start[c]);
    output_write(e->out, "\n", 1);
    list_add(e, static_cast<int>(e->corners.size()));
    for (int c : e->corners)
        list_add(e, c);
}

void write_run(export_state* e, const face_run* run)
{
    const char* pos = e->text + run->begin;
    const char* end = e->text + run->end;
    unsigned long long line_number = run->first_line;
    std::string_view line;
    while (next_line(&pos, end, &line)) {
        if (!line.empty() && line[0] == 'f')
            write_face(e, line, line_number);
        ++line_number;
    }
}

}  // namespace

void export_polygons(output* out, polygon_list* list, std::FILE* con, const model_scan* s,
                     const char* text, const char* outfile)
{
    std::fprintf(con, "Writing data to %s.  Please wait...\n", outfile);
    export_state e{out, con, s, text, list, {}, {}, {}};
    make_corner_table(&e.vertex_text, s->vertices);
    list->usable = true;
    list->names.clear();
    list->items.clear();
    // A face line holds at least three bytes a corner: reserving by the text's
    // size spares the copies of growing, and untouched room costs no memory.
    list->items.reserve(std::min(polygon_list_max_items, s->text_size / 3 + 16));
    read_back_vertices(&list->vertices, &e.vertex_text);
    for (std::size_t t = 0; t < s->group_list.size(); ++t) {
        int name = s->group_list[t];
        std::string_view title = s->names[name];
        std::fprintf(con, "Working on %.*s\n", static_cast<int>(title.size()), title.data());
        output_write(out, title.data(), title.size());
        output_write(out, "\n", 1);
        list_add(&e, -1 - static_cast<int>(list->names.size()));
        if (list->usable)
            list->names.emplace_back(title);
        int leading_name = t == 0 ? s->last_listed_name : s->last_current_name;
        if (leading_name == name)
            write_run(&e, &s->runs[0]);
        for (int r = s->first_run[name]; r >= 0; r = s->runs[r].next)
            write_run(&e, &s->runs[r]);
    }
}
