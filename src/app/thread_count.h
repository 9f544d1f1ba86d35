#pragma once

#include <cstddef>

// How many threads the run may use: ZOBRIX_THREADS when it holds a whole
// number from 1 to 256; else one for a model of less than small_model_bytes
// of text, since starting threads would cost more than they save; else every
// hardware thread the machine reports.
constexpr std::size_t small_model_bytes = std::size_t(1) << 20;

int thread_count(std::size_t model_bytes);

// The size of the pieces the work is cut into, in model text bytes.
constexpr std::size_t min_piece_bytes = std::size_t(1) << 12;
constexpr std::size_t max_piece_bytes = std::size_t(1) << 18;

std::size_t piece_bytes(std::size_t model_bytes, int threads);
