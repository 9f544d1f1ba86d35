#pragma once

#include <cstddef>

// A large block of memory that a file is read into, in one piece.
// *capacity asks for at least that many bytes and receives how many were
// taken. nullptr when there is not enough memory.
char* pages_alloc(std::size_t* capacity);
void pages_free(char* block, std::size_t capacity);
