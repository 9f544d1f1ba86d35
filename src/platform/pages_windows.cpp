#include "platform/pages.h"

#include <cstdlib>

// The C runtime's heap takes large blocks straight from the system.
char* pages_alloc(std::size_t* capacity)
{
    return static_cast<char*>(std::malloc(*capacity));
}

void pages_free(char* block, std::size_t)
{
    std::free(block);
}
