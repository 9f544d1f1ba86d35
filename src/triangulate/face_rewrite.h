#pragma once

#include "geometry/rule_cut.h"
#include "triangulate/mesh_piece.h"
#include "triangulate/model_plan.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The second reading of a model, a chunk at a time: every line copied as it
// is, but the faces of four or more corners, each written as the triangles
// the cut gives for its polygon, each corner with its own entry text. Or,
// for a mesh, the same triangles, with those of three-corner faces, handed
// over as a mesh_piece and no text.

// The first few lines of each kind are kept for the console, all counted.
constexpr std::size_t lines_shown = 20;

struct face_problem {
    unsigned long long line;
    std::string text;
};

// What a chunk's rewriting has to tell.
struct rewrite_report {
    unsigned long long cut_faces;         // faces of four or more corners cut
    unsigned long long triangles;         // triangles written for them
    unsigned long long leftover_faces;    // faces the cut could not use up
    unsigned long long leftover_corners;  // the corners those left over
    std::vector<unsigned long long> leftover_lines;
    unsigned long long problem_count;     // faces copied because of a bad entry
    std::vector<face_problem> problems;
    // With the valid rule, the faces whose rules' cut gave way to the robust
    // cut, by why; and, with any rule but exact, the faces no rule cuts
    // validly. The first line of each.
    unsigned long long folded, left_over, too_large;
    unsigned long long first_replaced;    // 0: none
    unsigned long long not_valid;
    unsigned long long first_not_valid;
    // Triangles written whose corners lie on one line (two of them the same
    // included), as the floats of the text place them: readers that drop
    // such triangles count fewer. The first face's line.
    unsigned long long flat_triangles;
    unsigned long long first_flat;
    // For a mesh only: faces of fewer than three corners and the lines and
    // points ("l", "p"), which a mesh of triangles leaves out; and the
    // triangles written without texture coordinates, normals or colours, as
    // not every corner has one that can be used (a normal of no length, a
    // number that could not be read). The first line of each.
    unsigned long long short_faces, first_short;
    unsigned long long not_faces, first_not_face;
    unsigned long long without[3];  // texture coordinates, normals, colours
    unsigned long long first_without[3];
};

// What a rewriting keeps from one chunk to the next, so as not to allocate
// for every face.
struct rewrite_scratch {
    std::string joined;
    std::vector<std::string_view> entries;
    std::vector<Vector> poly;
    std::vector<Vector> judged;
    std::vector<Vector> seen;  // poly as read, where judged is empty: the rules edit poly
    rule_scratch cut;
    std::vector<int> tri;
    std::vector<std::uint32_t> vertex, uv, normal;  // a mesh's corners, by entry
};

// Rewrites the chunk's text [text, text + size) onto the end of *out. With
// only_cut, the corners a cut leaves over are left out; else they are
// written as a fan from the first of them. With stop (not null), a large
// face's cut ends part way once *stop is true (rule_cut.h): the caller then
// drops the chunk. With mesh (not null), the triangles go there instead of
// out, which is left alone.
void rewrite_chunk(const model_plan* plan, const text_chunk* chunk, const char* text, face_rule rule, bool only_cut,
                   std::string* out, rewrite_report* report, rewrite_scratch* scratch,
                   const std::atomic<bool>* stop = nullptr, mesh_piece* mesh = nullptr);

// An empty report.
rewrite_report empty_report();

// Adds a later chunk's report to an earlier one's.
void add_report(rewrite_report* total, const rewrite_report* later);
