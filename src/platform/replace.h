#pragma once

#include <string>

// The calls that put a file written aside in the place of another, behind
// one interface: replace_posix.cpp and replace_windows.cpp.

// The file a name ends at, in *target: a symbolic link is followed (link
// after link, relative ones from the link's own folder), so that the file
// it points to is replaced and the link stays. The name itself when it is
// no link. False when the name stands for a descriptor the process holds
// (/dev/stdout, /dev/fd/1, anything under /proc): that is written in place
// whatever file it leads to, since the process writes to it already.
bool follow_links(const std::string& name, std::string* target);

// Whether this process may write the existing file, as opening it for
// writing would find. Changes nothing.
bool file_writable(const char* name);

// Gives the file open as fd the permission bits of the file named, and its
// owner and group where the system allows it.
void file_copy_access(int fd, const char* name);

// Whether two own names (without their folders) name one file in one
// folder: byte for byte on Linux, letters of either case on Windows.
bool same_own_name(const std::string& a, const std::string& b);

// Starts writing the file's data to disk, without waiting for it.
void file_start_writeback(int fd);
