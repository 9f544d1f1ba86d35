/*
 * Cuts the items of a polygon source into triangle lines and tells the console about them in a
 * separate step. cut_polygons touches just the source, the sink and a report, and prints nothing;
 * tell_report later turns the report into progress numbers and skip messages. Reports have to be
 * told in the order of their runs, because each one starts from the count the one before left in
 * progress.
 */
#include "triangle/triangle_stage.h"

#include "geometry/triangulate.h"
#include "text/decimal_text.h"

#include <chrono>
#include <cstring>

namespace {

void write_triangle_line(output* out, const polygon_item* p, int a, int b, int c)
{
    std::size_t n = p->size[a] + p->size[b] + p->size[c] + 1;
    // Each corner's text comes from a corner table or a buffer of its own,
    // both with room for the block copy.
    char* at = output_space(out, n + corner_block);
    for (int k : {a, b, c})
        at = copy_corner(at, p->text[k], p->size[k]);
    *at = '\n';
    // Only the line's n bytes are committed; the extra corner_block was room for the block copy.
    output_commit(out, n);
}

// Cuts the polygon and writes its triangles.
void write_triangles(output* out, polygon_item* p)
{
    // The corner numbers go along with the points through the cuts, so tri can index the item's
    // texts directly. The points are the item's own and are handed over to be changed.
    int corner[max_corners];
    for (int i = 0; i < p->corners; ++i)
        corner[i] = i;
    int polysize = p->corners;
    int tri[3];
    while (remove_triangle(p->point, corner, &polysize, tri))
        write_triangle_line(out, p, tri[0], tri[1], tri[2]);
}

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The progress numbers up to cnt polygons.
void count_to(progress* p, long long cnt)
{
    // Starts at the first multiple of ten above the old count: going from 7 to 32 prints 10, 20
    // and 30, and going from 10 to 19 prints nothing.
    for (long long next = (p->cnt / 10 + 1) * 10; next <= cnt; next += 10)
        std::fprintf(p->con, "%s\r", decimal(next).text);
    p->cnt = cnt;
}

}  // namespace

bool cut_polygons(polygon_source* source, output* sink, triangle_report* report, long long max_items)
{
    report->polygons = 0;
    report->skips.clear();
    polygon_item item;
    for (long long n = 0; max_items == 0 || n < max_items; ++n) {
        // The report may hold polygons and skips even when false is returned, so it still has to
        // be told.
        if (!next_item(source, &item))
            return false;
        switch (item.kind) {
        case item_kind::name:
            output_write(sink, item.name.data(), item.name.size());
            output_write(sink, "\n", 1);
            break;
        case item_kind::too_large:
        case item_kind::too_few:
            // item.count is a view that goes stale with the next item, so the note keeps its own
            // string. The position counts from the start of this run.
            report->skips.push_back(skip_note{report->polygons, item.kind, std::string(item.count)});
            break;
        case item_kind::polygon:
            write_triangles(sink, &item);
            ++report->polygons;
            break;
        }
    }
    // The limit was reached, which does not prove that items remain: the next call may return
    // false with an empty report.
    return true;
}

progress start_progress(std::FILE* con, bool live)
{
    return progress{con, 0, live, 0.0};
}

void tell_report(progress* p, const triangle_report* report)
{
    // count_to changes p->cnt, so the starting count is kept apart. With 95 told before and a skip
    // at 7, "100" is printed first and the message then says polygon 102.
    long long base = p->cnt;
    for (const skip_note& s : report->skips) {
        count_to(p, base + s.at);
        const char* format = s.kind == item_kind::too_large
                                 ? "Polygon %s too large (%.*s), skipping.\n"
                                 : "Polygon %s has too few corners (%.*s), skipping.\n";
        std::fprintf(p->con, format, decimal(p->cnt).text, static_cast<int>(s.count.size()), s.count.data());
    }
    count_to(p, base + report->polygons);
    if (p->live) {
        // Flushing every number would cost more than the work on big models.
        double now = seconds_now();
        if (now - p->shown >= 0.1) {
            std::fflush(p->con);
            p->shown = now;
        }
    }
}

void triangulate_polygons(polygon_source* source, output* sink, std::FILE* con, bool show_progress)
{
    progress prog = start_progress(con, show_progress);
    triangle_report report;
    // A report per few thousand items keeps the live progress live.
    bool more = true;
    while (more) {
        more = cut_polygons(source, sink, &report, 4096);
        // Telling comes before the loop tests more, so the last, shorter run is told too.
        tell_report(&prog, &report);
    }
}
