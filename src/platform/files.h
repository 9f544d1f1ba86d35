#pragma once

// The calls on files that differ between systems, behind one interface:
// files_posix.cpp serves Linux and the other POSIX systems with file
// descriptors, files_windows.cpp serves Windows with its C runtime's. Files
// are opened in binary: the text rules (line ends, Ctrl-Z) are applied by
// the readers and writers themselves, the same way on every system.

#include <cstddef>
#include <cstdio>
#include <string>

// What tells two names of one file apart, and whether a file was changed:
// the device (volume) and the file's number on it, and its size.
struct file_identity {
    bool regular;  // a plain file, not a folder, pipe or device
    unsigned long long device;
    unsigned long long number;
    unsigned long long size;
};

// Opens a file for reading; -1 when it cannot be opened or is a folder,
// which a read could not make sense of. *id receives the file's identity.
int file_open_read(const char* name, file_identity* id);
// Creates the file, or empties it when it exists; -1 when it cannot.
int file_create(const char* name);
// Why the last of these calls failed, in the system's words ("No such file
// or directory"), for a message to the user. Ask before any other call
// that may fail.
std::string last_file_error();
// Up to n bytes: the number read, 0 at the end of the file, -1 on failure.
long long file_read(int fd, char* buf, std::size_t n);
// Writes all n bytes; false when any could not be written.
bool file_write(int fd, const char* p, std::size_t n);
// False when the close reports an error (a write the system had deferred).
bool file_close(int fd);

// Gives the file named from the name to in one step, replacing the file
// named to (whoever opens to finds either file, never none); false when it
// cannot.
bool file_rename(const char* from, const char* to);
bool file_remove(const char* name);
// Creates a new, empty file for writing: -1 when it cannot, and when a
// file of that name stands already (EEXIST: pick another name).
int file_create_new(const char* name);
// Gives the file named from a second name, to, that must not exist yet;
// false when it cannot (the file system has no such links, say).
bool file_link(const char* from, const char* to);

// Waits until this process alone holds the lock named, an empty file made
// for it when none stands: -1 when it cannot be made, else what
// file_lock_release takes. Runs that take one lock wait for one another.
int file_lock_take(const char* name);
// Gives the lock up, and removes its file when it was made empty for it.
void file_lock_release(int lock, const char* name);

bool file_identify(int fd, file_identity* id);
// Of a file by name, without opening it for writing; false when there is none.
bool path_identify(const char* name, file_identity* id);

inline bool same_file(const file_identity* a, const file_identity* b)
{
    return a->device == b->device && a->number == b->number;
}

// A stream whose text goes nowhere (the null device); null when the
// system will not open it.
std::FILE* file_open_discard();

// Whether standard output is a terminal, where someone watches progress.
bool stdout_is_terminal();

// Standard output's descriptor, for bytes written as they are (in binary on
// Windows, where it starts as text), after what the C stream holds.
int stdout_descriptor_for_bytes();
