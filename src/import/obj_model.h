#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A standard OBJ model as the importer keeps it: what the dialect can hold
// (vertices, faces, group and object names) and a count of everything else.

// The kinds of line, or of face or vertex, that the dialect cannot hold and
// the import leaves out; each is counted and named in the summary.
enum left_out_kind {
    left_comment,
    left_texture_vertex,   // vt
    left_normal,           // vn
    left_parameter_vertex, // vp
    left_material_use,     // usemtl
    left_material_library, // mtllib
    left_smoothing,        // s
    left_line,             // l
    left_point,            // p
    left_object_name,      // o, in a file whose g lines name the groups
    left_free_form,        // curves and surfaces and their statements
    left_other,            // any other keyword
    left_short_face,       // fewer than three entries
    left_bad_face,         // an entry that names no vertex
    left_face_on_bad_vertex,
    left_bad_vertex,       // a vertex line without three numbers
    left_huge_face,        // more distinct vertices than a part holds
    left_unused_vertex,    // no face written uses it
    left_kind_count
};

// A line worth telling the user about, in the order of the file.
struct line_problem {
    unsigned long long line;
    std::string text;
};

// The first few problems are kept for the console, all are counted.
constexpr std::size_t problems_shown = 20;

struct problem_list {
    std::vector<line_problem> shown;
    unsigned long long count;
};

// A group's or object's name as the dialect writes it, and its index.
struct name_table {
    std::vector<std::string> words;
    std::unordered_map<std::string, int> index;
};

struct obj_model {
    // Vertex i's text "x y z", each number exactly as written.
    std::string vertex_text;
    std::vector<std::size_t> vertex_start;  // vertex i: [start[i], start[i + 1])
    std::vector<unsigned char> vertex_bad;  // a vertex line without three numbers
    // Face f has corners [face_start[f], face_start[f + 1]): vertex indexes from 0.
    std::vector<int> corners;
    std::vector<std::size_t> face_start;
    std::vector<int> face_group;            // index into groups, -1: none named yet
    std::vector<int> face_object;           // index into objects, -1: none named yet
    std::vector<unsigned long long> face_line;
    name_table groups;                      // from g lines
    name_table objects;                     // from o lines
    bool named_groups;                      // some g line names a group
    unsigned long long faces_read;          // face lines, whatever became of them
    unsigned long long object_lines;        // o lines, used only without named groups
    unsigned long long left_out[left_kind_count];
    problem_list problems;
};

inline std::size_t vertex_count(const obj_model* m) { return m->vertex_start.size() - 1; }
inline std::size_t face_count(const obj_model* m) { return m->face_start.size() - 1; }

void add_problem(problem_list* list, unsigned long long line, std::string text);

// Keeps the faces f with keep[f] not 0, in their order.
void keep_faces(obj_model* m, const std::vector<unsigned char>& keep);
