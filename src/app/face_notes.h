#pragma once

#include <cstdio>
#include <string>

// Notes on standard error for a model whose faces go nowhere, as those of a
// standard OBJ file do in the dialect. Standard output and the files stay as
// they are; a model in the dialect never gets one.

// Face lines, but no group line to give them a section.
void note_faces_without_group(std::FILE* err, const std::string& model, long long face_lines);

// Faces written with fewer corners than they have entries: entries without a
// slash after the vertex number, or entries apart by tabs.
void note_short_faces(std::FILE* err, const std::string& model, unsigned long long faces);

// Why the vertex table was refused ("Insufficient memory for vertices." is
// all standard output may say): no vertex line, or more than a model holds.
void note_vertex_count(std::FILE* err, const std::string& model, long long vertex_lines);
