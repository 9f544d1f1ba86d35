#pragma once

#include <string>

// The extension of a file name is everything from the first dot of the
// file's own name on: the part after the last "/" (on Windows also after the
// last "\" and a drive's ":"), so that a dot in a folder name never cuts the
// path short. A name without a dot gets "." and ext appended; with force not
// 0 an existing extension is replaced; otherwise a name with a dot is left
// alone. An empty ext adds no dot.
void add_ext(std::string* fname, const char* ext, int force);
