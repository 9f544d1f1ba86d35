#pragma once

#include "geometry/vector.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

// The vertex count is a signed 16-bit number in the files' tradition: a model
// holds at most this many vertices, and more are refused.
constexpr long max_vertices = 32767;

// The faces between two lines that set the current group name. Every face of
// a run belongs to the same name, so the export writes a run as a whole.
struct face_run {
    std::size_t begin;       // byte range of the run's lines in the model text
    std::size_t end;
    unsigned long long first_line;  // line number of the run's first line, from 1
    int name;                // name index; -1 for the faces before any group line
    int next;                // next run of the same name, -1 after the last
};

// What one reading of the model file gathers for the export.
//
// Two rules recognise group lines. The group list holds the names of lines
// that begin with "g" and a blank, in first-seen order. The current group
// name, which decides where a face goes, is set by any line that begins with
// "g" and has a second word (so "g<tab>name" and "gx name" set it too).
struct model_scan {
    std::vector<std::string_view> names;       // every name a group line sets
    std::unordered_map<std::string_view, int> name_index;
    std::vector<int> group_of_name;            // place in the group list, or -1
    std::vector<int> group_list;               // name indexes, first-seen order
    std::vector<int> first_run;                // per name, -1 when it has none
    std::vector<int> last_run;
    std::vector<face_run> runs;                // runs[0]: faces before any group line
    int last_listed_name;    // name of the last "g name" line, -1 when none
    int last_current_name;   // the current group name at the end of the file
    std::size_t text_size;   // bytes of model text read
    long long vertex_lines;  // every "v " line, also those beyond max_vertices
    long long face_lines;    // every line that begins with "f"
    std::vector<Vector> vertices;  // the first max_vertices vertices, in file order
};

// Reads the whole model text once: group list, names, face runs and vertices.
void scan_model(model_scan* s, const char* text, std::size_t size);
