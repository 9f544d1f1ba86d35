#pragma once

#include "io/output.h"
#include "view/triangle_text.h"
#include "view/view_picture.h"

#include <string>
#include <string_view>

// Writes the picture as one self-contained SVG document: the model's shapes
// back to front, the totals line (its parts after each "; " on lines of
// their own), and the legend, each group's colour, name and triangle count in
// the file's order, in up to four columns. Everything else (size, colours,
// edges) follows from the file alone, so the same triangle file gives the
// same bytes everywhere.
// file_label names the triangle file in the document's title.
void write_svg(output* out, const view_model* m, const view_picture* p, std::string_view file_label,
               const std::string& totals);

// The legend's most entries; the groups past them are summed up in one line.
constexpr std::size_t view_legend_limit = 1000;
// The most characters of a group's name shown.
constexpr std::size_t view_name_limit = 100;
