#include "app/thread_count.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int max_threads = 256;

// The setting's value, or 0 when it is missing or not a whole number in range.
int setting()
{
    const char* s = std::getenv("ZOBRIX_THREADS");
    if (!s || !*s)
        return 0;
    int n = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return 0;
        n = n * 10 + (*s - '0');
        if (n > max_threads)
            return 0;
    }
    return n;
}

}  // namespace

int thread_count(std::size_t model_bytes)
{
    int n = setting();
    if (n > 0)
        return n;
    if (model_bytes < small_model_bytes)
        return 1;
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware < max_threads ? hardware : max_threads) : 1;
}

std::string thread_setting_complaint()
{
    // Set to nothing is not set: scripts pass an empty value for the default.
    const char* s = std::getenv("ZOBRIX_THREADS");
    if (!s || !*s || setting() > 0)
        return std::string();
    return "ZOBRIX_THREADS=" + std::string(s) + " is ignored: it is not a whole number of threads from 1 to " +
           std::to_string(max_threads) + ".\n";
}

std::size_t piece_bytes(std::size_t model_bytes, int threads)
{
    // Enough pieces to keep every thread busy to the end, none so small that
    // handing it over costs more than making it, none so large that the
    // pieces in flight hold much memory.
    std::size_t bytes = model_bytes / (static_cast<std::size_t>(threads) * 16);
    if (bytes < min_piece_bytes)
        return min_piece_bytes;
    return bytes > max_piece_bytes ? max_piece_bytes : bytes;
}
