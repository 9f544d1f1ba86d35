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
    file_identity file;              // the polygon file as written
};

// A long list is dropped (the file is read instead) so memory stays bounded.
constexpr std::size_t polygon_list_max_items = std::size_t(1) << 24;
