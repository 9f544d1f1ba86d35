#pragma once

#include <cstddef>
#include <string>

// Where a path's own file name starts, after its folder part: the last "/",
// and on Windows also the last "\" and a drive's ":". Extension rules look
// only at the own name, so that a dot in a folder name never counts.
inline std::size_t own_name_start(const std::string& path)
{
#if defined(_WIN32)
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    std::size_t slash = path.find_last_of(separators);
    return slash == std::string::npos ? 0 : slash + 1;
}
