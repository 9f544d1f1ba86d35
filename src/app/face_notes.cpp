/*
 * Prints one-paragraph explanations to the stream the caller passes, for models that convert to
 * little or nothing. Numbers are spelled by decimal(), and the closing pointer text is shared by
 * the two notes on faces.
 */
#include "app/face_notes.h"

#include "convert/model_scan.h"
#include "text/decimal_text.h"

namespace {

const char* const pointer =
    "A standard OBJ file is brought over by zobrix-import (see zobrix-import(1)).";

}  // namespace

void note_faces_without_group(std::FILE* err, const std::string& model, long long face_lines)
{
    // Only a count of exactly 1 takes the singular, "1 face line"; 0 and 2 both take the "s".
    std::fprintf(err, "Note: %s has %s face line%s but no group line, so no face was converted. %s\n",
                 model.c_str(), decimal(face_lines).text, face_lines == 1 ? "" : "s", pointer);
}

void note_short_faces(std::FILE* err, const std::string& model, unsigned long long faces)
{
    std::fprintf(err,
                 "Note: %s face line%s of %s gave fewer corners than entries: a vertex number "
                 "counts only when a slash follows it, and only blanks separate entries. %s\n",
                 decimal(faces).text, faces == 1 ? "" : "s", model.c_str(), pointer);
}

void note_vertex_count(std::FILE* err, const std::string& model, long long vertex_lines)
{
    // Any count but zero is told as too many, with no comparison against max_vertices here, so
    // call this only once the vertex table was refused.
    if (vertex_lines == 0) {
        std::fprintf(err, "Note: %s has no vertex line (a line beginning \"v \"), so there is nothing to convert.\n",
                     model.c_str());
        return;
    }
    std::fprintf(err,
                 "Note: %s has %s vertex lines, more than the %s a model may have; memory is not "
                 "what is short. zobrix-import splits a larger model into parts that fit (see "
                 "zobrix-import(1)), and zobrix-triangulate cuts a standard OBJ model of any size "
                 "(see zobrix-triangulate(1)).\n",
                 model.c_str(), decimal(vertex_lines).text, decimal(max_vertices).text);
}
