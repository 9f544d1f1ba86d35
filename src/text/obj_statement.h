#pragma once

#include "geometry/vector.h"

#include <string>
#include <string_view>

// How a standard OBJ file's statements are read, the same for every command
// that reads one: a "#" at the start of a word comments out the rest of the
// line, a line ending in a backslash goes on in the next line, and a face
// entry ("v", "v/vt", "v//vn", "v/vt/vn") names a vertex by its number from 1,
// or by a negative number counting back from the vertices read so far.

// The statement without its comment; a "#" inside a word ("part#2") is
// part of the word.
std::string_view without_comment(std::string_view line);

// Whether the line goes on in the next one: its last character other than
// white space is a backslash.
bool continues(std::string_view line);

// The line before its continuing backslash; the next line is joined to it
// with one blank.
std::string_view before_backslash(std::string_view line);

// The vertex a face entry names, as an index from 0 into all the vertices of
// the file, given how many vertices came before the face. A number past the
// vertices read so far is kept as it is, to be checked once they are all
// known. False when the entry names no vertex: no number, 0, a number past
// INT_MAX, or one counting back past the first vertex.
bool entry_vertex(std::string_view entry, long long vertices_so_far, long long* index);

// What a face entry says of its texture coordinate (field 1, "v/vt") or
// its normal (field 2, "v//vn", "v/vt/vn").
enum class entry_field { none, named, wrong };
// The field's index from 0, counted as entry_vertex counts, given how many
// of its kind came before the face: none when the entry has no such field
// or it is empty; wrong when it names none (no number, 0, or counting back
// past the first). A number past those read so far is kept as it is.
entry_field entry_attribute(std::string_view entry, int field, long long so_far, long long* index);

// The x, y and z of a vertex statement's words after "v": each word must be
// read whole by the "%f" conversion, so that it reads back as the very same
// float wherever it is read; their values go to value[0, 3). False when the
// line has fewer than three numbers or one of them is not a number; *which
// then receives the word at fault (empty when one is missing).
bool vertex_words(std::string_view rest, std::string_view xyz[3], float value[3], std::string_view* which);

// Whether the float a word reads as is sure to read back as itself from its
// "%f" text: a plain decimal (a sign, digits, a point) with at most six
// digits after the point. The float f nearest such a text t lies within
// half its spacing of t; where that half is below half a millionth, t is
// the six-decimal number nearest f, which is what "%f" writes, and it reads
// back as f; where it is not, every float reads back as itself, since "%f"
// moves it by at most half a millionth.
bool reads_back_as_itself(std::string_view word);

// What a quoted word looks like in a message: at most 40 characters, then
// "...", control characters shown as "?".
std::string shown_word(std::string_view word);

// A vertex as the triangle stage of zobrix sees it: each coordinate written
// with "%f" into the polygon file and read back from it.
Vector read_back(float x, float y, float z);
