#pragma once

#include "app/file_names.h"

#include <cstdio>

// Notes on standard error about the names a run was given, where the rule
// that a name ends at the first dot of its own name gives files the user
// did not ask for. Standard output stays as it is.

// When the first dot cut more than the last extension (cow.v2.obj), names
// the model really read and the polygon file really written.
void note_name_cut(std::FILE* err, const char* arg, const run_files* files);

