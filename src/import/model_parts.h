#pragma once

#include "import/obj_model.h"

#include <cstddef>
#include <string>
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

// Whether line is the first line of a part the importer wrote ("# zobrix-import
// of cow.obj, part 2 of 5", a CR at its end or not), and which part of how
// many: a file that may be taken for a part of an earlier import.
bool part_header_numbers(const std::string& line, std::size_t* k, std::size_t* parts);
