#pragma once

#include <cstddef>
#include <string>

// How many threads the run may use: ZOBRIX_THREADS when it holds a whole
// number from 1 to 256; else one for a model of less than small_model_bytes
// of text, since starting threads would cost more than they save; else every
// hardware thread the machine reports.
constexpr std::size_t small_model_bytes = std::size_t(1) << 20;

int thread_count(std::size_t model_bytes);

// What a command tells on standard error of a ZOBRIX_THREADS that is set but
// holds no count thread_count takes (the setting is then ignored), ending in
// a line end; empty when there is nothing to tell. thread_count itself says
// nothing, since the library counts its threads with it too.
std::string thread_setting_complaint();

// The size of the pieces the work is cut into, in model text bytes.
constexpr std::size_t min_piece_bytes = std::size_t(1) << 12;
constexpr std::size_t max_piece_bytes = std::size_t(1) << 18;

std::size_t piece_bytes(std::size_t model_bytes, int threads);
