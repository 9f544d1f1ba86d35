#pragma once

#include <string>

// Names of the viewer's files. Only the file's own name counts, the part
// after the last "/" (on Windows also after the last "\" and a drive's ":"),
// so that a dot in a folder name is never taken for an extension.

// The file's own name, without its folder.
std::string own_name(const std::string& name);

// The default picture: the triangle file's name with its last extension
// replaced by ".svg" ("house.raw" gives "house.svg", "a.v2.raw" gives
// "a.v2.svg"), or ".svg" appended when its own name has no dot.
std::string default_picture_name(const std::string& triangle_file);

// A picture name given on the command line, with ".svg" appended when its
// own name has no dot, unless it is "-" (standard output, picture_file.h)
// or names a file already there that is no plain file: a device, a pipe or
// a folder is written, or refused, as named.
std::string given_picture_name(const std::string& arg);

// The name that stands for standard output.
inline bool is_standard_output(const std::string& name)
{
    return name == "-";
}

// Whether the file's own name ends in ".raw", as triangle files are named
// (in any mix of cases, since Windows names ignore case).
bool named_as_triangle_file(const std::string& name);
