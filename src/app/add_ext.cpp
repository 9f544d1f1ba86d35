#include "app/add_ext.h"

namespace {

// Where the file's own name starts, after its folder part.
std::size_t own_name_start(const std::string& fname)
{
#if defined(_WIN32)
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    std::size_t slash = fname.find_last_of(separators);
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

void add_ext(std::string* fname, const char* ext, int force)
{
    std::size_t i = fname->find('.', own_name_start(*fname));
    if (i != std::string::npos && force == 0)
        return;
    if (i == std::string::npos)
        i = fname->size();
    fname->resize(i);
    if (*ext != '\0') {
        fname->push_back('.');
        fname->append(ext);
    }
}
