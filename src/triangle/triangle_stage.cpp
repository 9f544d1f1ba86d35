#include "triangle/triangle_stage.h"

#include "geometry/triangulate.h"
#include "text/decimal_text.h"

#include <chrono>
#include <cstring>

namespace {

void write_triangle_line(output* out, const polygon_item* p, int a, int b, int c)
{
    std::size_t n = p->size[a] + p->size[b] + p->size[c] + 1;
    char* at = output_space(out, n);
    for (int k : {a, b, c}) {
        std::memcpy(at, p->text[k], p->size[k]);
        at += p->size[k];
    }
    *at = '\n';
    output_commit(out, n);
}

// Cuts the polygon and writes its triangles.
void write_triangles(output* out, polygon_item* p)
{
    int order[max_corners];
    for (int i = 0; i < p->corners; ++i)
        order[i] = i;
    int polysize = p->corners;
    Vector v1, v2, v3;
    int cut = -1;
    for (;;) {
        int n = polysize;
        if (!remove_triangle(p->point, &polysize, &v1, &v2, &v3, &cut))
            return;
        if (cut < 0) {
            write_triangle_line(out, p, order[0], order[1], order[2]);
            continue;
        }
        write_triangle_line(out, p, order[(cut + n - 1) % n], order[cut], order[(cut + 1) % n]);
        for (int j = cut; j < n - 1; ++j)
            order[j] = order[j + 1];
    }
}

struct progress {
    std::FILE* con;
    long long cnt;    // polygons converted so far
    bool live;        // flush each number (a terminal watches)
    double shown;
};

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void count_polygon(progress* p)
{
    ++p->cnt;
    if (p->cnt % 10 != 0)
        return;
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

void report_skipped(const progress* p, const polygon_item* item)
{
    const char* format = item->kind == item_kind::too_large
                             ? "Polygon %s too large (%.*s), skipping.\n"
                             : "Polygon %s has too few corners (%.*s), skipping.\n";
    std::fprintf(p->con, format, decimal(p->cnt).text, static_cast<int>(item->count.size()),
                 item->count.data());
}

}  // namespace

void triangulate_polygons(polygon_source* source, output* sink, std::FILE* con, bool show_progress)
{
    progress prog{con, 0, show_progress, 0.0};
    polygon_item item;
    while (next_item(source, &item)) {
        switch (item.kind) {
        case item_kind::name:
            output_write(sink, item.name.data(), item.name.size());
            output_write(sink, "\n", 1);
            break;
        case item_kind::too_large:
        case item_kind::too_few:
            report_skipped(&prog, &item);
            break;
        case item_kind::polygon:
            write_triangles(sink, &item);
            count_polygon(&prog);
            break;
        }
    }
}
