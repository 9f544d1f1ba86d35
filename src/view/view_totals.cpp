/*
 * Builds the line by appending clauses in a fixed order: the counts first, then one clause for
 * each count or flag that is set in the model or the finished picture.
 */
#include "view/view_totals.h"

namespace {

// Only 1 takes the singular, so an empty model reads "0 triangles".
std::string count_of(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string totals_line(const view_model* m, const view_picture* p, std::string_view file_label)
{
    std::string line(file_label);
    line += ": ";
    line += count_of(static_cast<long long>(m->triangles.size()), "triangle", "triangles");
    line += " in ";
    line += count_of(static_cast<long long>(m->groups.size()), "group", "groups");
    if (p->without_area > 0)
        line += "; " + std::to_string(p->without_area) + " without area, drawn as " +
                (p->without_area == 1 ? "its" : "their") + " edges";
    if (m->not_finite > 0)
        line += "; " + std::to_string(m->not_finite) + " left out for a number that is not finite";
    if (m->bad_lines > 0)
        line += "; " + count_of(m->bad_lines, "line", "lines") + " skipped";
    if (p->thinned) {
        // The spacing doubles from pass to pass; at 4 the texts are "a point of a 4-pixel grid"
        // and "4 pixels".
        std::string at = p->spacing == 1 ? std::string("a pixel")
                                         : "a point of a " + std::to_string(p->spacing) + "-pixel grid";
        std::string under = p->spacing == 1 ? std::string("a pixel")
                                            : std::to_string(p->spacing) + " pixels";
        line += "; over " + std::to_string(p->limit) + " triangles: only those on top at " + at +
                " drawn (" + std::to_string(p->drawn) + ")";
        // The squares are part of the number drawn, not added to it, since a small triangle claims
        // one cell at most.
        if (p->cells > 0)
            line += ", those under " + under + " as " + count_of(p->cells, "square", "squares");
    }
    // Stands outside the thinned block because a picture drawn in full can set it too.
    if (p->by_centres)
        line += "; too many overlaps to compare: drawn by the depth of their centres";
    return line;
}
