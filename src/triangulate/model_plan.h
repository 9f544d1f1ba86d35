#pragma once

#include "geometry/vector.h"
#include "triangulate/block_list.h"
#include "triangulate/model_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the first reading of a model learns for the second: every vertex as
// zobrix would cut with it, and the text cut into chunks of whole
// statements that can be rewritten apart from one another.

// The vertices in blocks of a fixed size: the table grows without copying
// what it holds, so it takes 12 bytes a vertex and less than one block more
// (a vector that doubles would hold up to twice that, and three times
// while it moves).
constexpr std::size_t vertex_block = std::size_t{1} << 16;

struct vertex_table {
    std::vector<std::vector<Vector>> blocks;  // each reserved to vertex_block
    std::size_t count;
};

inline const Vector& vertex_at(const vertex_table* t, std::size_t i)
{
    return t->blocks[i / vertex_block][i % vertex_block];
}

struct uv_pair {
    float u, v;
};

// A stretch of the text, and what came before it.
struct text_chunk {
    std::size_t bytes;
    unsigned long long vertices_before;
    unsigned long long lines_before;
    std::uint64_t sum;  // text_hash of its bytes, for the second reading to check
    // The texture coordinates and normals before it, for the entries that
    // count back from them.
    unsigned long long uvs_before;
    unsigned long long normals_before;
};

struct model_plan {
    vertex_table point;                    // vertex i as the triangle stage reads it back
    // Vertex i as its text reads, the floats other readers take, where any
    // vertex reads back otherwise (else empty: point holds them too).
    vertex_table text_point;
    std::vector<unsigned long long> bad;   // the vertices whose line could not be read, in order
    std::vector<text_chunk> chunks;
    unsigned long long faces;              // face statements
    std::string line_end;                  // the first line end of the text; "\n" when it has none
    unsigned long long long_line;          // with plan_fault::long_statement, where it starts

    // Kept only for a mesh (a glTF output), which needs each corner's
    // attributes. A number that cannot be read is kept as NaN.
    bool attributes;
    block_list<uv_pair> uv;  // "vt"
    vertex_table normal;  // "vn"
    // Each vertex's colour ("v x y z r g b"), once a vertex line has one:
    // the vertices without one before and after it hold NaN. Empty when no
    // vertex has a colour.
    vertex_table colour;
    std::vector<std::string> material_libraries;  // the "mtllib" names, in order, each once
};

// Why the first reading stopped short.
enum class plan_fault {
    none,
    reading,         // a read failed
    changed,         // the file grew while it was read
    too_large,       // a model not a plain file held more than kept_model_limit
    not_text,        // the first bytes are not a text (text_kind.h)
    long_statement,  // a statement longer than longest_statement, from plan->long_line
};

// The vertices as the floats of their text, which other readers take.
inline const vertex_table* text_positions(const model_plan* plan)
{
    return plan->text_point.count > 0 ? &plan->text_point : &plan->point;
}

// Reads the model through once; with attributes, keeps the texture
// coordinates, normals, colours and material libraries too.
plan_fault plan_model(model_plan* plan, model_source* src, std::size_t chunk_bytes, bool attributes = false);

// Whether vertex i's line could not be read.
bool vertex_is_bad(const model_plan* plan, unsigned long long i);
