/*
 * Cuts a name at the first dot past its folder part, then appends: "a.b/cow.v2.obj" forced to
 * "pol" becomes "a.b/cow.pol".
 */
#include "app/add_ext.h"

#include "text/own_name.h"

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
