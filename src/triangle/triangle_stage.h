#pragma once

#include "io/output.h"
#include "triangle/polygon_source.h"

#include <cstdio>
#include <string>
#include <vector>

// The triangle stage: cuts every polygon a source gives into triangles and
// writes the triangle file's lines (name lines and triangles). Cutting and
// telling are apart, so that chunks can be cut on several threads and told
// in order: what the console must say of a run of items is kept in a report.

// A polygon left out, and the number of polygons cut before it in its run.
struct skip_note {
    long long at;
    item_kind kind;      // too_large or too_few
    std::string count;   // the corner count as shown
};

struct triangle_report {
    long long polygons;  // polygons cut
    std::vector<skip_note> skips;
};

// Cuts up to max_items items of the source into sink (every item when
// max_items is 0) and says what the console must show in *report. Returns
// false once the source is done.
bool cut_polygons(polygon_source* source, output* sink, triangle_report* report, long long max_items);

// The console's count of polygons so far, printed every tenth polygon.
struct progress {
    std::FILE* con;
    long long cnt;   // polygons cut so far
    bool live;       // flush the numbers as they come, at most about ten times a second
    double shown;
};

progress start_progress(std::FILE* con, bool live);

// What the console says of a report, following all reports told before it.
void tell_report(progress* p, const triangle_report* report);

// The whole stage on one thread: cuts everything the source gives into sink,
// telling as it goes.
void triangulate_polygons(polygon_source* source, output* sink, std::FILE* con, bool show_progress);
