#pragma once

#include <cstddef>
#include <string>

// The names of the importer's files. zobrix reads a model's name up to the
// first dot of its own name and puts ".obj" there, so the dialect file's own
// name has no dot but that of ".obj": then it reads back as itself.

// The model's own name (after its folder) without a final ".obj".
std::string model_stem(const std::string& model);

// The default stem of the dialect files: the model's folder, and its stem
// with every "." written "+" (and "+" as "=+", "=" as "==", so that no two
// models give one name), then "_z", so that no model's file is written over
// by another model's import: cow.obj gives cow_z, cow.v2.obj cow+v2_z, and a
// model named without ".obj", cow, gives cow=_z.
std::string default_stem(const std::string& model);

// The stem of a name given on the command line: the name without a final
// ".obj". False when its own name would not read back as itself (a dot
// anywhere else, or nothing before ".obj").
bool given_stem(const std::string& out, std::string* stem);

// Part k (from 1) of parts: the stem with ".obj"; with several parts, the
// stem, "_" and k, with ".obj".
std::string part_file(const std::string& stem, std::size_t k, std::size_t parts);

// A file name as a word for the shell, quoted when it needs it.
std::string shell_word(const std::string& name);
