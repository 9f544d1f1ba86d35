#include "platform/pages.h"

#include <sys/mman.h>

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

}  // namespace

// Big models take tens of megabytes: large pages spare the kernel a fault
// for every 4 KiB that the read fills.
char* pages_alloc(std::size_t* capacity)
{
    std::size_t size = (*capacity + huge_page - 1) / huge_page * huge_page;
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    ::madvise(block, size, MADV_HUGEPAGE);
#endif
    *capacity = size;
    return static_cast<char*>(block);
}

void pages_free(char* block, std::size_t capacity)
{
    ::munmap(block, capacity);
}
