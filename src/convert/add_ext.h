#pragma once

#include <string>

// The extension of a name is everything from its first dot on, wherever that
// dot stands (a dot in a folder name counts too). A name without a dot gets
// "." and ext appended; with force not 0 an existing extension is replaced;
// otherwise a name with a dot is left alone. An empty ext adds no dot.
void add_ext(std::string* fname, const char* ext, int force);
