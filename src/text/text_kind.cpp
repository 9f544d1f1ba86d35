/*
 * Rejects a sample that holds a NUL byte or opens with a known two-byte signature; anything else
 * passes, an empty sample included.
 */
#include "text/text_kind.h"

#include <cstring>

bool looks_like_text(const char* first, std::size_t n)
{
    if (n > text_check_bytes)
        n = text_check_bytes;
    if (std::memchr(first, 0, n))
        return false;
    // Both signature bytes must exist before they are compared.
    if (n >= 2) {
        const unsigned char a = static_cast<unsigned char>(first[0]);
        const unsigned char b = static_cast<unsigned char>(first[1]);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || (a == 0x1F && b == 0x8B))
            return false;
    }
    return true;
}
