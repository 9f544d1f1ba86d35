#include "triangulate/text_hash.h"

#include "text/byte_order.h"

#include <cstring>

namespace {

// Four lanes of multiply and rotate over 32-byte blocks, so that the
// multiplications of one block do not wait on one another; the constants
// are large odd numbers with well-mixed bits.
constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t p2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t p3 = 0x165667B19E3779F9ull;

inline std::uint64_t rotl(std::uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

inline std::uint64_t round_in(std::uint64_t lane, std::uint64_t word)
{
    return rotl(lane + word * p2, 31) * p1;
}

inline void add_block(text_hash* h, const char* p)
{
    for (int k = 0; k < 4; ++k)
        h->lane[k] = round_in(h->lane[k], load_le64(p + 8 * k));
}

inline std::uint64_t mix(std::uint64_t v)
{
    v ^= v >> 33;
    v *= p2;
    v ^= v >> 29;
    v *= p3;
    v ^= v >> 32;
    return v;
}

}  // namespace

void hash_start(text_hash* h)
{
    h->lane[0] = p1 + p2;
    h->lane[1] = p2;
    h->lane[2] = 0;
    h->lane[3] = 0 - p1;
    h->pending_bytes = 0;
    h->total = 0;
}

void hash_add(text_hash* h, const char* p, std::size_t n)
{
    h->total += n;
    if (h->pending_bytes > 0) {
        std::size_t take = 32 - h->pending_bytes;
        if (take > n)
            take = n;
        std::memcpy(h->pending + h->pending_bytes, p, take);
        h->pending_bytes += take;
        p += take;
        n -= take;
        if (h->pending_bytes < 32)
            return;
        add_block(h, reinterpret_cast<const char*>(h->pending));
        h->pending_bytes = 0;
    }
    for (; n >= 32; p += 32, n -= 32)
        add_block(h, p);
    std::memcpy(h->pending, p, n);
    h->pending_bytes = n;
}

std::uint64_t hash_sum(const text_hash* h)
{
    std::uint64_t v = rotl(h->lane[0], 1) + rotl(h->lane[1], 7) + rotl(h->lane[2], 12) + rotl(h->lane[3], 18);
    v = (v ^ h->total) * p1;
    // The last bytes of less than a block, one at a time.
    for (std::size_t i = 0; i < h->pending_bytes; ++i)
        v = rotl(v ^ (h->pending[i] * p3), 11) * p1;
    return mix(v);
}

std::uint64_t hash_of(const char* p, std::size_t n)
{
    text_hash h;
    hash_start(&h);
    hash_add(&h, p, n);
    return hash_sum(&h);
}
