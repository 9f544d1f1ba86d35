#pragma once

#include "import/obj_model.h"

#include <string>

// What the import left out, by kind, for the summary: "Left out: 12
// texture coordinates (vt), 3 comments." or empty when nothing was.
std::string left_out_text(const obj_model* m);
