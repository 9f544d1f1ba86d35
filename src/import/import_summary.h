#pragma once

#include "import/obj_model.h"

#include <string>
#include <vector>

// What the import left out, by kind, for the summary: "Left out: 12
// texture coordinates (vt), 3 comments." or empty when nothing was.
std::string left_out_text(const obj_model* m);

// The parts of an earlier import in more parts, removed once the new parts
// were in place ("Removed m_z_4.obj and m_z_5.obj, parts of an earlier
// import in more parts."), and those that could not be, each with its
// reason: a line each, or empty when there was none.
std::string earlier_parts_text(const std::vector<std::string>& removed, const std::vector<std::string>& not_removed);
