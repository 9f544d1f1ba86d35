#pragma once

#include "platform/files.h"

// The polygon file as the conversion wrote it, so that the triangle stage can
// tell whether the file it opens is, untouched, that very file: only then may
// the polygons kept in memory stand for it.
struct written_file {
    bool known;          // id was read after the last write
    file_identity id;
};

// Records the file written through fd (still open, everything written).
void note_written_file(written_file* w, int fd);

// Whether the polygons in memory may stand for the polygon file opened as
// polygon_fd: it is the file written (a plain file of the same size, not
// emptied or replaced since), and the triangle file, opened as triangle_fd,
// is another file. Everywhere else the file itself is read.
bool memory_stands_for_file(const written_file* w, int polygon_fd, int triangle_fd);
