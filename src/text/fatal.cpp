/*
 * Prints the message through printf, then ends the process with std::exit.
 */
#include "text/fatal.h"

#include <cstdio>
#include <cstdlib>

void fatal(const char* format, const char* name)
{
    std::printf(format, name);
    std::exit(1);
}
