#pragma once

#include "import/obj_model.h"
#include "io/line_reader.h"

#include <cstddef>

// The longest line read, past which a file is taken for one that never ends
// (a device of NUL bytes, say) and its reading fails: far longer than a face
// of millions of corners.
constexpr std::size_t obj_line_limit = std::size_t{64} << 20;

// Reads a standard OBJ file in one pass: vertices with their numbers' text,
// faces as absolute vertex indexes with their group and object, and a count
// of every line the dialect cannot hold. Faces that name no vertex are
// reported and left out. False when the file could not be read to its end.
bool read_obj(obj_model* m, line_reader* in);
