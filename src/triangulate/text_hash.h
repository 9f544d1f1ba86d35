#pragma once

#include <cstddef>
#include <cstdint>

// A fast 64-bit checksum of a stretch of text fed in pieces of any size:
// the same bytes give the same sum however they are cut. The second reading
// of a model checks each chunk's sum against the first's, so a file
// rewritten in between, even to the same size, is caught. Not a guard
// against someone who means harm: a change by chance.
struct text_hash {
    std::uint64_t lane[4];
    unsigned char pending[32];  // the bytes of a block not yet whole
    std::size_t pending_bytes;
    std::uint64_t total;        // bytes fed
};

void hash_start(text_hash* h);
void hash_add(text_hash* h, const char* p, std::size_t n);
// The sum of everything fed; the state is left as it was.
std::uint64_t hash_sum(const text_hash* h);

// The sum of one stretch.
std::uint64_t hash_of(const char* p, std::size_t n);
