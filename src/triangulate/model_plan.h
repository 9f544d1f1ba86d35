#pragma once

#include "geometry/vector.h"
#include "triangulate/model_source.h"

#include <cstddef>
#include <string>
#include <vector>

// What the first reading of a model learns for the second: every vertex as
// zobrix would cut with it, and the text cut into chunks of whole
// statements that can be rewritten apart from one another.

// A stretch of the text, and what came before it.
struct text_chunk {
    std::size_t bytes;
    unsigned long long vertices_before;
    unsigned long long lines_before;
};

struct model_plan {
    std::vector<Vector> point;             // vertex i as the triangle stage reads it back
    // Vertex i as its text reads, the floats other readers take, where any
    // vertex reads back otherwise (else empty: point holds them too).
    std::vector<Vector> text_point;
    std::vector<unsigned long long> bad;   // the vertices whose line could not be read, in order
    std::vector<text_chunk> chunks;
    unsigned long long faces;              // face statements
    std::string line_end;                  // the first line end of the text; "\n" when it has none
};

// Reads the model through once. False when the reading failed.
bool plan_model(model_plan* plan, model_source* src, std::size_t chunk_bytes);

// Whether vertex i's line could not be read.
bool vertex_is_bad(const model_plan* plan, unsigned long long i);
