/*
 * Turns the model and its laid-out picture into SVG text, gathered in one string that goes to the
 * output and is emptied when it is found past 64 KiB, and once more at the end. The layout is
 * worked out first, because the opening element states the height, which depends on the totals
 * parts and the legend rows. The style, the clip paths, the shapes, the totals and the legend
 * follow in that order. Shapes and legend entries get their base colour from the same group index,
 * which is what ties them together.
 */
#include "view/svg_picture.h"

#include "view/palette_rule.h"
#include "view/view_colour.h"
#include "view/view_geometry.h"
#include "view/xml_text.h"

#include <charconv>
#include <cmath>
#include <vector>

static_assert(palette_size >= view_legend_limit, "a colour of its own for every group the legend lists");

namespace {

constexpr int picture_width = 800;
constexpr double totals_top = 604;   // the first totals line's baseline
constexpr double totals_step = 15;
constexpr double legend_gap = 16;    // from the last totals line to the legend
constexpr double row_height = 18;
// Four columns take 760 of the picture's 800 pixels.
constexpr double column_width = 190;
constexpr double name_width = 130;   // names are clipped there, before the count
constexpr int legend_columns = 4;

void append_int(std::string* s, long long v)
{
    // A long long needs at most 20 characters with its sign. to_chars writes no closing null, so
    // the end comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s->append(buf, r.ptr);
}

// A coordinate to a tenth of a pixel, without a trailing ".0".
void append_tenths(std::string* s, double v)
{
    // Shapes stay within the picture; the bound only keeps the conversion
    // defined whatever comes.
    v = std::fmax(-1e9, std::fmin(1e9, v));
    // Working in whole tenths keeps the text free of exponents and locale: 12.34 gives 123 and
    // "12.3", 12.96 gives 130 and "13". The sign is taken after rounding, so -0.04 becomes "0" and
    // not "-0". A value that is not a number has become 1e9 above, since fmin returns its other
    // argument.
    long long t = std::llround(v * 10);
    if (t < 0) {
        s->push_back('-');
        t = -t;
    }
    append_int(s, t / 10);
    if (t % 10 != 0) {
        s->push_back('.');
        s->push_back(static_cast<char>('0' + t % 10));
    }
}

void append_colour(std::string* s, std::uint32_t rgb)
{
    const char* hex = "0123456789abcdef";
    s->push_back('#');
    // Six digits from the highest four bits of red down to the lowest of blue; bits above the 24
    // of the colour are ignored.
    for (int shift = 20; shift >= 0; shift -= 4)
        s->push_back(hex[(rgb >> shift) & 0xFu]);
}

void append_points(std::string* s, const double* px, const double* py, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s->push_back(' ');
        // The remainder lets a count of 4 come back to the first corner, although the arrays hold
        // three.
        append_tenths(s, px[i % 3]);
        s->push_back(',');
        append_tenths(s, py[i % 3]);
    }
}

// Appends one element for the shape. Each kind leads to a triangle, which gives the group's colour
// and the shade; a cell is then drawn as a square placed by its sample, the others from the
// triangle's own corners.
void append_shape(std::string* s, const view_model* m, const view_picture* p, const view_shape* shape)
{
    const view_triangle* t = &m->triangles[shape->triangle];
    std::uint32_t colour = group_colour(t->group);
    double shade = triangle_shade(p->frame.side, t);
    if (shape->kind == view_shape_kind::cell) {
        double x, y, side;
        cell_square(p, shape->sample, &x, &y, &side);
        s->append("<rect x=\"");
        append_tenths(s, x);
        s->append("\" y=\"");
        append_tenths(s, y);
        s->append("\" width=\"");
        append_tenths(s, side);
        s->append("\" height=\"");
        append_tenths(s, side);
        s->append("\" fill=\"");
        append_colour(s, shaded_colour(colour, shade));
        s->append("\"/>\n");
        return;
    }
    double px[3], py[3];
    place_triangle(&p->frame, t, px, py);
    if (shape->kind == view_shape_kind::edges) {
        // Back to the first corner: all three edges, even when they overlap.
        s->append("<polyline points=\"");
        append_points(s, px, py, 4);
        s->append("\" stroke=\"");
        // The plain colour, unlike the shaded fills of cells and polygons.
        append_colour(s, colour);
    } else {
        s->append("<polygon points=\"");
        append_points(s, px, py, 3);
        s->append("\" fill=\"");
        append_colour(s, shaded_colour(colour, shade));
    }
    s->append("\"/>\n");
}

// The totals line cut after each "; ".
std::vector<std::string_view> totals_parts(std::string_view totals)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = totals.find("; ", start);
        if (cut == std::string_view::npos) {
            parts.push_back(totals.substr(start));
            return parts;
        }
        // The separator stays with the part before it, so "a; b" gives "a; " and "b", and the
        // parts joined again are the whole text. There is at least one part, even for an empty
        // text. The parts are views and hold only as long as the text they were cut from.
        parts.push_back(totals.substr(start, cut + 2 - start));
        start = cut + 2;
    }
}

void flush_to(output* out, std::string* s)
{
    // Emptied once written, so callers go on appending and each byte goes out once.
    output_write(out, s->data(), s->size());
    s->clear();
}

}  // namespace

void write_svg(output* out, const view_model* m, const view_picture* p, std::string_view file_label,
               const std::string& totals)
{
    std::vector<std::string_view> parts = totals_parts(totals);
    std::size_t shown = std::min(m->groups.size(), view_legend_limit);
    // One entry more when groups are left over, for the line that sums them up.
    std::size_t entries = shown + (m->groups.size() > shown ? 1 : 0);
    // Rounded up: 9 entries in 4 columns need 3 rows.
    std::size_t rows = (entries + legend_columns - 1) / legend_columns;
    // With two totals parts and 3 rows the legend starts at 604 + 15 + 16 = 635, and the height is
    // 635 + 54 + 8 = 697.
    double legend_top = totals_top + totals_step * static_cast<double>(parts.size() - 1) + legend_gap;
    long long height = std::llround(legend_top + row_height * static_cast<double>(rows) + 8);

    std::string s;
    s.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    append_int(&s, picture_width);
    s.append("\" height=\"");
    append_int(&s, height);
    s.append("\" viewBox=\"0 0 ");
    append_int(&s, picture_width);
    s.push_back(' ');
    append_int(&s, height);
    s.append("\" font-family=\"sans-serif\" font-size=\"12\">\n<title>");
    append_xml_text(&s, file_label, view_name_limit);
    s.append("</title>\n");
    // Where the triangles are large, thin, half-dark edges show every cut
    // on any colour. On a fine mesh they would darken it all, so there are
    // none; then edges are not smoothed either, or the background would
    // show through the seam between two triangles. A triangle without area
    // is its edges alone, in its group's colour.
    s.append(p->edges ? "<style>#model polygon{stroke:#000;stroke-opacity:.3;stroke-width:.5;stroke-linejoin:round}"
                      : "<style>#model{shape-rendering:crispEdges}");
    s.append("#model polyline{fill:none;stroke-width:1.5;stroke-linecap:round;stroke-linejoin:round}</style>\n");
    s.append("<defs>");
    // Columns are filled from top to bottom, so fewer than four may be in use: 9 entries in 3 rows
    // take 3. The test for no rows avoids a division by zero when the model has no groups.
    std::size_t columns_used = rows == 0 ? 0 : (entries + rows - 1) / rows;
    // One clip rectangle per column, as tall as the whole legend, serves all the names in it. The
    // ids c0, c1 and so on are what the legend's names refer to below.
    for (std::size_t c = 0; c < columns_used; ++c) {
        s.append("<clipPath id=\"c");
        append_int(&s, static_cast<long long>(c));
        s.append("\"><rect x=\"");
        append_tenths(&s, model_left + column_width * static_cast<double>(c));
        s.append("\" y=\"");
        append_tenths(&s, legend_top);
        s.append("\" width=\"");
        append_tenths(&s, name_width);
        s.append("\" height=\"");
        append_tenths(&s, row_height * static_cast<double>(rows));
        s.append("\"/></clipPath>");
    }
    s.append("</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<g id=\"model\">\n");
    // SVG paints elements in document order, so a later shape covers an earlier one and the list's
    // order must be kept.
    for (const view_shape& shape : p->shapes) {
        append_shape(&s, m, p, &shape);
        if (s.size() > (1 << 16))
            flush_to(out, &s);
    }
    s.append("</g>\n<text id=\"totals\" x=\"");
    append_tenths(&s, model_left);
    s.append("\" y=\"");
    append_tenths(&s, totals_top);
    s.append("\">");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The dy here repeats totals_step; if they differ, the totals lines no longer match the
        // space kept for them above the legend.
        s.append(i == 0 ? "<tspan>" : "<tspan x=\"20\" dy=\"15\">");
        append_xml_text(&s, parts[i], std::string_view::npos);
        s.append("</tspan>");
    }
    s.append("</text>\n<g id=\"legend\">\n");
    for (std::size_t e = 0; e < entries; ++e) {
        // Down each column first: with 3 rows, entry 4 stands in column 1, row 1. Without entries
        // the loop does not run, so rows is not zero here.
        std::size_t column = e / rows, row = e % rows;
        double x = model_left + column_width * static_cast<double>(column);
        double y = legend_top + row_height * static_cast<double>(row);
        // Reached only when groups are left over, as the last entry; it has no group of its own,
        // so it must be handled before groups[e] is read for the legend.
        if (e == shown) {
            long long more = static_cast<long long>(m->groups.size() - shown);
            long long triangles = 0;
            for (std::size_t g = shown; g < m->groups.size(); ++g)
                triangles += m->groups[g].triangles;
            s.append("<text x=\"");
            append_tenths(&s, x);
            s.append("\" y=\"");
            append_tenths(&s, y + 10.5);
            s.append("\">and ");
            append_int(&s, more);
            s.append(" more groups, ");
            append_int(&s, triangles);
            s.append(" triangles</text>\n");
            break;
        }
        const view_group& g = m->groups[e];
        s.append("<rect x=\"");
        append_tenths(&s, x);
        s.append("\" y=\"");
        append_tenths(&s, y);
        s.append("\" width=\"12\" height=\"12\" fill=\"");
        // The group's index chooses the colour, just as t->group does for the shapes, so the
        // legend must keep the order of m->groups.
        append_colour(&s, group_colour(static_cast<std::uint32_t>(e)));
        s.append("\"/><text class=\"name\" x=\"");
        append_tenths(&s, x + 18);
        s.append("\" y=\"");
        append_tenths(&s, y + 10.5);
        s.append("\" clip-path=\"url(#c");
        append_int(&s, static_cast<long long>(column));
        s.append(")\"");
        if (g.named) {
            s.push_back('>');
            append_xml_text(&s, g.name, view_name_limit);
        } else {
            s.append(" font-style=\"italic\">(no name)");
        }
        s.append("</text><text class=\"count\" x=\"");
        // The count ends at x + 178 and grows to the left, while the name starts at x + 18 and is
        // cut at x + 130, which leaves 48 pixels for the count.
        append_tenths(&s, x + column_width - 12);
        s.append("\" y=\"");
        append_tenths(&s, y + 10.5);
        s.append("\" text-anchor=\"end\">");
        append_int(&s, g.triangles);
        s.append("</text>\n");
        if (s.size() > (1 << 16))
            flush_to(out, &s);
    }
    s.append("</g>\n</svg>\n");
    flush_to(out, &s);
}
