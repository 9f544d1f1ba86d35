#pragma once

#include <cstddef>
#include <cstring>

// Text files on DOS-like systems (Windows) follow that family's rule: lines
// written end in CR LF, and a Ctrl-Z byte ends the text, as a text-mode
// stream there ends it. Old editors ended files with one, some padded the
// last block with more; what follows it was never meant as text, and would
// otherwise come out as a stray name line. Elsewhere Ctrl-Z is an ordinary
// byte and lines end in LF alone. Reading takes LF, CR LF and a lone CR as
// line ends everywhere.
#ifdef _WIN32
inline constexpr bool dos_text_files = true;
#else
inline constexpr bool dos_text_files = false;
#endif

inline constexpr char end_of_text = 0x1A;  // Ctrl-Z

// How many of the n bytes at p are text: under the DOS rule, those before
// the first Ctrl-Z.
inline std::size_t text_length(const char* p, std::size_t n, bool dos_text)
{
    if (!dos_text)
        return n;
    const void* stop = std::memchr(p, end_of_text, n);
    return stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - p) : n;
}
