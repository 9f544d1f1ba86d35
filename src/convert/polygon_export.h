#pragma once

#include "convert/model_scan.h"
#include "handover/polygon_list.h"
#include "io/output.h"

#include <cstddef>
#include <cstdio>

// Writes the polygon file: one section per group of the group list, in list
// order, each the group's name line and then one polygon line ("%d " count,
// then "%f %f %f " for each corner) for every face of the group, in file order.
//
// The faces before the first group line follow the current group name as the
// file leaves it: the first section takes them when its group is the last
// listed name, every later section when its group is the last name any group
// line set. (That is what reading the file afresh for each section, with the
// name carried from one reading to the next, gives.)
// list receives the same polygons for the triangle stage.
void export_polygons(output* out, polygon_list* list, std::FILE* con, const model_scan* s,
                     const char* text, const char* outfile);
