#pragma once

#include <cstddef>
#include <vector>

// A list that grows in blocks of a fixed size, so that growing never copies
// what it holds nor holds twice its size while it moves, as a vector that
// doubles would: the memory a large mesh takes stays what it holds.
constexpr std::size_t list_block = std::size_t{1} << 16;

template <class T>
struct block_list {
    std::vector<std::vector<T>> blocks;  // each reserved to list_block
    std::size_t count = 0;
};

template <class T>
void list_push(block_list<T>* l, const T& value)
{
    if (l->count % list_block == 0) {
        l->blocks.emplace_back();
        l->blocks.back().reserve(list_block);
    }
    l->blocks.back().push_back(value);
    ++l->count;
}

template <class T>
T& list_at(block_list<T>* l, std::size_t i)
{
    return l->blocks[i / list_block][i % list_block];
}

template <class T>
const T& list_at(const block_list<T>* l, std::size_t i)
{
    return l->blocks[i / list_block][i % list_block];
}
