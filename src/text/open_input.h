#pragma once

#include <sys/stat.h>

// Opens a file for reading; -1 when it cannot be opened or is a folder,
// which a read could not make sense of. *st receives what fstat says of it.
int open_input(const char* name, struct stat* st);
