#pragma once

#include "import/obj_model.h"
#include "io/line_reader.h"

// Reads a standard OBJ file in one pass: vertices with their numbers' text,
// faces as absolute vertex indexes with their group and object, and a count
// of every line the dialect cannot hold. Faces that name no vertex are
// reported and left out. False when the file could not be read to its end.
bool read_obj(obj_model* m, line_reader* in);
