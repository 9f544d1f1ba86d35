#pragma once

#include <cstddef>

// The whole of the "%f" conversion of formatted input, as glibc reads it, for
// the text read_float's fast path leaves alone: exponents, hexadecimal,
// infinities and NaN, signs or points alone, values out of a float's range.
// p is where the number may start, white space already skipped. Returns the
// number of characters the conversion consumes, or 0 when it fails, leaving
// *value unchanged then. Never reads at or past end.
std::size_t scan_float(const char* p, const char* end, float* value);

// A decimal digit, for both the scanner and read_float's fast path.
inline bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}
