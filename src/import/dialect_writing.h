#pragma once

#include "import/model_parts.h"
#include "import/obj_model.h"
#include "io/output.h"

#include <string>
#include <vector>

// Where each face goes in the dialect: the names of the model's g lines, or
// of its o lines when no g line names a group; faces before any name (and
// after a bare "g") go to a group named after the model.
struct group_naming {
    const name_table* names;
    const std::vector<int>* face_name;  // per face, -1 for the model's group
    std::string model_group;
};

group_naming choose_group_naming(const obj_model* m, const std::string& model_group);

struct part_totals {
    std::size_t vertices;
    std::size_t faces;
    std::size_t groups;
    std::size_t big_faces;  // more corners than the triangle stage cuts
};

// Writes a part as a model of the dialect: the header line (a comment), the
// part's vertex lines in their original order, then its faces in file order
// as "f a/ b/ c/", each run of faces of one group after a "g" line of its
// name. new_index has room for every vertex of the model.
part_totals write_part(output* out, const obj_model* m, const model_part* p,
                       const group_naming* naming, const std::string& header,
                       std::vector<int>* new_index);
