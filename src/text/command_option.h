#pragma once

#include <cstring>

// The options every command takes as its only argument: --help (or -h) and
// --version. Any other word is a file name, so a model really named
// --help.obj is still reached as ./--help.
enum command_option { option_none, option_help, option_version };

inline command_option only_option(int argc, char** argv)
{
    if (argc != 2)
        return option_none;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return option_help;
    if (std::strcmp(argv[1], "--version") == 0)
        return option_version;
    return option_none;
}

// The project's version, as the build sets it.
inline const char* zobrix_version()
{
    return ZOBRIX_VERSION;
}
