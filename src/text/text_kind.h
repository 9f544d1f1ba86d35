#pragma once

#include <cstddef>

// Whether a model's first bytes are those of a text at all. A file of
// another kind (compressed, UTF-16, a picture, a program) holds no OBJ
// statement the readers could find, and read as one it would pass with no
// vertex and no face, and be copied unchanged: it is refused instead.

// How many of the first bytes are looked at: enough for any binary format's
// header to show a NUL byte, few enough that a text with a NUL later on (which
// the readers take as the end of that line's text) is still read.
constexpr std::size_t text_check_bytes = 4096;

// Not a text: a NUL byte among the first bytes (every binary format has
// them near its start; UTF-16 and UTF-32 text has one in every character
// of plain ASCII), or a start that is a UTF-16 byte order mark (FF FE or
// FE FF) or the gzip magic (1F 8B). n is at most text_check_bytes, fewer
// when the file is shorter.
bool looks_like_text(const char* first, std::size_t n);
