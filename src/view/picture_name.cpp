/*
 * Works out picture names by text alone, except that a given name is also looked up on disk; the
 * extension rules all rest on one search for the last dot.
 */
#include "view/picture_name.h"

#include "platform/files.h"
#include "text/own_name.h"

namespace {

// The last dot of the file's own name, or npos when it has none.
std::size_t last_dot(const std::string& name)
{
    std::size_t start = own_name_start(name);
    std::size_t dot = name.rfind('.');
    // A dot before the own name belongs to a folder: in "a.b/house" the dot is at 1 and the name
    // starts at 4, so there is none.
    return dot == std::string::npos || dot < start ? std::string::npos : dot;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string own_name(const std::string& name)
{
    return name.substr(own_name_start(name));
}

std::string default_picture_name(const std::string& triangle_file)
{
    std::size_t dot = last_dot(triangle_file);
    // With no dot, npos as the length keeps the whole name.
    std::string name = triangle_file.substr(0, dot);
    return name + ".svg";
}

std::string given_picture_name(const std::string& arg)
{
    file_identity id;
    if (is_standard_output(arg) || (path_identify(arg.c_str(), &id) && !id.regular))
        return arg;
    return last_dot(arg) == std::string::npos ? arg + ".svg" : arg;
}

bool named_as_triangle_file(const std::string& name)
{
    std::size_t dot = last_dot(name);
    // Exactly three characters after the dot, which keeps the indexes below in range.
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    return lower(name[dot + 1]) == 'r' && lower(name[dot + 2]) == 'a' && lower(name[dot + 3]) == 'w';
}
