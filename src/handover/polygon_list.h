#pragma once

#include "geometry/vector.h"
#include "platform/files.h"

#include <cstddef>
#include <string>
#include <vector>

// The polygon file as the triangle stage will read it, kept in memory while
// the file is written: the triangle stage then need not parse the numbers it
// would read back. Every vertex is kept as the value its "%f" text reads back
// as, so both ways give the same triangles.
struct polygon_list {
    bool usable;                     // false: read the polygon file itself
    std::vector<std::string> names;  // section names, in order
    // Per section: -1 - name index; per polygon: the corner count, then the
    // corners' vertex indexes.
    std::vector<int> items;
    std::vector<Vector> vertices;    // read back from their written text
    bool file_known;                 // file holds the written file's identity
    file_identity file;              // the polygon file as written
};

// A long list is dropped (the file is read instead) so memory stays bounded.
constexpr std::size_t polygon_list_max_items = std::size_t(1) << 24;

// Records the polygon file the list was written to (fd, still open, with
// everything written) so that the triangle stage can recognise it.
void note_polygon_file(polygon_list* list, int fd);

// Whether the list may stand for the polygon file opened as polygon_fd: the
// list is whole, the file is that very file as written (a plain file of the
// same size, not emptied or replaced since), and the triangle file, opened as
// triangle_fd, is another file. Everywhere else the file itself is read.
bool list_stands_for_file(const polygon_list* list, int polygon_fd, int triangle_fd);
