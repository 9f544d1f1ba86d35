#pragma once

#include <cstddef>

// Room for any number that write_float produces ("%f" of -FLT_MAX is 47 characters).
constexpr std::size_t float_text_max = 64;

// Reads one number the way the "%f" conversion of formatted input reads a
// float, starting at p: white space first is skipped, then the longest text
// the conversion takes. Returns the number of characters consumed, white space
// included, or 0 when the conversion fails (no number there), leaving *value
// unchanged. Never reads at or past end.
std::size_t read_float(const char* p, const char* end, float* value);

// Writes the value as "%f" writes it promoted to double: the same bytes.
// Returns the number of characters written; nothing is terminated. out must
// have room for float_text_max characters: the bytes past the returned length
// may be overwritten with scratch, which keeps the common case free of
// branches on the sign and the length.
std::size_t write_float(char* out, float value);
