#pragma once

#include "import/obj_model.h"

#include <cstddef>
#include <vector>

// A part of a model: a run of its faces in file order, and the vertices they
// use in their original order. Written out, it is a whole model of its own
// whose vertex k is vertices[k - 1].
struct model_part {
    std::size_t first_face;
    std::size_t end_face;
    std::vector<int> vertices;
};

// Cuts the faces, in file order, into as few runs as hold at most limit
// distinct vertices each. A face with more distinct vertices than that fits
// no part: it is reported and left out. Counts the vertices no part uses.
void split_parts(std::vector<model_part>* parts, obj_model* m, std::size_t limit);
