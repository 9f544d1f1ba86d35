#pragma once

#include <charconv>
#include <string>

// The decimal text of a whole number, zero-terminated, for the console
// messages: std::to_chars gives the same text everywhere, whatever the C
// library's printf makes of the length modifiers of wide integers.
struct decimal_text {
    char text[24];  // room for any 64-bit number and its sign
};

template <typename Integer>
inline decimal_text decimal(Integer v)
{
    decimal_text d;
    *std::to_chars(d.text, d.text + sizeof d.text - 1, v).ptr = '\0';
    return d;
}

// "1 face", "2 faces": a count with its noun, for the console.
inline std::string counted(unsigned long long n, const char* one, const char* many)
{
    return std::string(decimal(n).text) + " " + (n == 1 ? one : many);
}

// Adds "n things" to a list in a sentence ("1 face folded, 2 faces left
// over"), when there are any.
inline void add_counted(std::string* list, unsigned long long n, const char* one, const char* many)
{
    if (n > 0)
        *list += (list->empty() ? "" : ", ") + counted(n, one, many);
}
