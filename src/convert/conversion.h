#pragma once

#include "convert/model_scan.h"
#include "geometry/vector.h"
#include "handover/polygon_chunk.h"
#include "io/output.h"
#include "text/corner_text.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The conversion stage, planned as pieces that can be made independently:
// the polygon file is the concatenation of its pieces' texts, in order, so
// pieces can be formatted on several threads and written in turn.
//
// The polygon file has one section per group of the group list, in list
// order, each the group's name line and then one polygon line ("%d " count,
// then "%f %f %f " for each corner) for every face of the group, in file order.
// The faces before the first group line follow the current group name as the
// file leaves it: the first section takes them when its group is the last
// listed name, every later section when its group is the last name any group
// line set. (That is what reading the file afresh for each section, with the
// name carried from one reading to the next, gives.)

// A stretch of the polygon file: a section's name line, or some face lines of
// one run (a long run is cut at line ends into several stretches).
struct text_segment {
    int title;            // a name line: the name index; -1 for face lines
    std::size_t begin;    // face lines: byte range in the model text
    std::size_t end;
    bool run_start;       // face lines: the first stretch of its run
    unsigned long long first_line;  // face lines of a run start: its first line number
};

struct conversion {
    const char* text;
    model_scan scan;
    corner_table vertex_text;      // each vertex's "%f %f %f "
    std::vector<Vector> read_back; // each vertex as its text reads back
    corner_table read_back_text;   // and the text of that value
    std::vector<text_segment> segments;
    // Piece k is segments [piece_start[k], piece_start[k + 1]).
    std::vector<std::size_t> piece_start;
};

// Scans the model text and plans its polygon file, printing the reading
// announcement, the group listing and, when the model can be converted, the
// allocation and writing lines. piece_bytes sets the size of a piece in
// model text bytes. Returns false, before writing anything, when the model cannot be
// converted: no vertices, or more than the vertex table holds.
bool plan_conversion(conversion* c, std::FILE* con, const char* text, std::size_t size,
                     const char* arg, const char* outfile, std::size_t piece_bytes);

inline std::size_t piece_count(const conversion* c) { return c->piece_start.size() - 1; }

// A face the polygon file leaves out: its line, counted from the start of
// its segment's text, and the vertex number it names that does not exist.
struct face_note {
    std::size_t segment;       // index into conversion::segments
    unsigned long long line;   // 0 for the segment's first line
    std::string number;
};

// One piece's part of the polygon file, and what the console says of it.
struct piece_text {
    output text;                          // an in-memory output (output_to_buffer)
    std::vector<face_note> notes;
    std::vector<unsigned long long> lines;  // per segment of the piece: its line count
    unsigned long long short_faces;       // faces with fewer corners than entries
};

// Formats piece k, and when chunk is given makes its polygons as
// piece_polygons does, from the same reading of the model text. Depends on
// nothing but the plan: any thread may call it.
void format_piece(const conversion* c, std::size_t k, piece_text* out, polygon_chunk* chunk);

// The console text of piece k, in order: "Working on" for each section it
// starts and the faces it leaves out. *line_base carries the line number of
// the segment last seen from one piece to the next.
void report_piece(const conversion* c, std::size_t k, const piece_text* p, std::FILE* con,
                  unsigned long long* line_base);

// The polygons of piece k as the triangle stage would read them back from
// the polygon file: any thread may call it.
void piece_polygons(const conversion* c, std::size_t k, polygon_chunk* chunk);

inline polygon_vertices conversion_vertices(const conversion* c)
{
    return polygon_vertices{c->read_back.data(), &c->read_back_text};
}
