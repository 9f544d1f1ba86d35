#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Eight bytes of text as one number, the first byte the lowest, whatever
// the machine's byte order: the word tricks of the text code count bytes
// from the low end, as they lie in memory on a little-endian machine.

inline std::uint64_t swap_bytes(std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap64(v);
    return v;
}

inline std::uint64_t load_le64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return swap_bytes(v);
}

inline void store_le64(char* p, std::uint64_t v)
{
    v = swap_bytes(v);
    std::memcpy(p, &v, 8);
}

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "bytes are in one order or the other");
