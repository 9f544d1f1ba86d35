// Arbitrary bytes as a triangle file, through the viewer.
//
// The target sorts the lines itself, with the line rule written afresh in
// fuzz_check.h (a line of one word names a group, nine words each read
// whole as a number make a triangle, a line of no word is passed over,
// anything else is skipped), and holds the viewer's reading to it. Then it
// draws the picture twice, with the limit of triangles drawn in full as it
// is and at 8, so that small inputs reach the bounded drawing of big files
// too, and checks the SVG: well-formed XML of allowed characters, one shape
// per triangle up to the limit and never more shapes than the limit past it,
// every coordinate inside the picture.

#include "fuzz_check.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "view/svg_picture.h"
#include "view/triangle_text.h"
#include "view/view_picture.h"
#include "view/view_totals.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The length of the UTF-8 character at s[i] of a character XML allows; 0
// when there is none.
std::size_t xml_char(std::string_view s, std::size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c >= 0x20 || c == '\n' || c == '\t' || c == '\r' ? 1 : 0;
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    std::uint32_t v = c & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        v = v << 6 | (d & 0x3Fu);
    }
    std::uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE || v == 0xFFFF)
        return 0;
    return n;
}

// Character data or an attribute value: no markup but the five entities.
void check_text(std::string_view t)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        fuzz_check(t[i] != '<', "a raw < in text");
        if (t[i] == '&') {
            bool entity = false;
            for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
                entity = entity || t.substr(i).starts_with(e);
            fuzz_check(entity, "a raw & in text");
        }
    }
}

bool name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// Checks the document is well formed, of the shape the viewer writes: the
// declaration, then one element, its tags balanced. Returns the number of
// shapes in the model's group, and checks their coordinates.
std::size_t check_svg(std::string_view doc, double width, double height)
{
    for (std::size_t i = 0; i < doc.size();) {
        std::size_t n = xml_char(doc, i);
        fuzz_check(n > 0, "a byte or character XML does not allow");
        i += n;
    }
    const std::string_view head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    fuzz_check(doc.starts_with(head), "no XML declaration");
    std::vector<std::string_view> open;
    bool root_done = false;
    bool in_model = false;
    std::size_t shapes = 0;
    std::size_t i = head.size();
    while (i < doc.size()) {
        if (doc[i] != '<') {
            std::size_t next = doc.find('<', i);
            if (next == std::string_view::npos)
                next = doc.size();
            std::string_view text = doc.substr(i, next - i);
            if (open.empty())
                fuzz_check(text.find_first_not_of(" \n") == std::string_view::npos, "text outside the root");
            check_text(text);
            i = next;
            continue;
        }
        fuzz_check(!root_done, "a second root element");
        bool closing = i + 1 < doc.size() && doc[i + 1] == '/';
        std::size_t p = i + (closing ? 2 : 1);
        std::size_t name_start = p;
        while (p < doc.size() && name_char(doc[p]))
            ++p;
        std::string_view name = doc.substr(name_start, p - name_start);
        fuzz_check(!name.empty(), "a tag without a name");
        if (closing) {
            fuzz_check(p < doc.size() && doc[p] == '>', "a closing tag not closed");
            fuzz_check(!open.empty() && open.back() == name, "tags out of balance");
            open.pop_back();
            if (name == "g")
                in_model = false;
            root_done = open.empty();
            i = p + 1;
            continue;
        }
        // Attributes: name="value", each value free of markup.
        std::vector<double> numbers;
        bool model_group = false;
        for (;;) {
            fuzz_check(p < doc.size(), "a tag not closed");
            if (doc[p] == ' ') {
                ++p;
                std::size_t a = p;
                while (p < doc.size() && name_char(doc[p]))
                    ++p;
                std::string_view attr = doc.substr(a, p - a);
                fuzz_check(!attr.empty() && p + 1 < doc.size() && doc[p] == '=' && doc[p + 1] == '"',
                           "an attribute not name=\"value\"");
                std::size_t end = doc.find('"', p + 2);
                fuzz_check(end != std::string_view::npos, "an attribute value not closed");
                std::string_view value = doc.substr(p + 2, end - (p + 2));
                check_text(value);
                if (name == "g" && attr == "id" && value == "model")
                    model_group = true;
                if (attr == "points" || attr == "x" || attr == "y" || attr == "width" || attr == "height") {
                    std::string v(value);
                    for (char& c : v)
                        if (c == ',')
                            c = ' ';
                    const char* q = v.c_str();
                    char* stop = nullptr;
                    for (double d = std::strtod(q, &stop); stop != q; d = std::strtod(q, &stop)) {
                        numbers.push_back(d);
                        q = stop;
                    }
                }
                p = end + 1;
                continue;
            }
            break;
        }
        bool empty = p + 1 < doc.size() && doc[p] == '/' && doc[p + 1] == '>';
        fuzz_check(empty || doc[p] == '>', "a tag not closed");
        if (in_model) {
            fuzz_check(empty && (name == "polygon" || name == "polyline" || name == "rect"), "not a shape");
            ++shapes;
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                double limit = name == "rect" && k >= 2 ? 1025 : (k % 2 == 0 ? width : height);
                fuzz_check(numbers[k] >= 0 && numbers[k] <= limit, "a shape outside the picture");
            }
        }
        if (model_group)
            in_model = true;
        if (!empty)
            open.push_back(name);
        else
            root_done = open.empty();
        i = p + (empty ? 2 : 1);
    }
    fuzz_check(root_done && open.empty(), "the document ends inside an element");
    return shapes;
}

// A word read whole as one number.
bool whole_number(std::string_view word)
{
    float v;
    return read_float(word.data(), word.data() + word.size(), &v) == word.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    line_reader in;
    reader_from_memory(&in, text.data(), text.size());
    view_model m;
    fuzz_check(read_triangle_text(&m, &in), "reading from memory failed");
    reader_close(&in);

    long long triangle_lines = 0, bad_lines = 0;
    std::vector<long long> bad_numbers;
    std::set<std::string_view> names;
    long long number = 0;
    for (std::string_view line : fuzz_input_lines(text)) {
        ++number;
        std::vector<std::string_view> words;
        std::size_t i = 0;
        for (std::string_view w = fuzz_word(line, &i); !w.empty(); w = fuzz_word(line, &i))
            words.push_back(w);
        if (words.size() == 1) {
            names.insert(words[0]);
            continue;
        }
        bool triangle = words.size() == 9;
        for (std::string_view w : words)
            triangle = triangle && whole_number(w);
        if (triangle) {
            ++triangle_lines;
        } else if (!words.empty()) {
            ++bad_lines;
            if (bad_numbers.size() < view_noted_lines)
                bad_numbers.push_back(number);
        }
    }
    fuzz_check(m.triangle_lines == triangle_lines, "triangle lines miscounted");
    fuzz_check(m.bad_lines == bad_lines && m.bad_line_numbers == bad_numbers, "skipped lines miscounted");
    fuzz_check(static_cast<long long>(m.triangles.size()) + m.not_finite == triangle_lines,
               "triangles and those left out do not add up");
    long long in_groups = 0;
    std::size_t named = 0;
    for (const view_group& g : m.groups) {
        in_groups += g.triangles;
        if (g.named) {
            ++named;
            fuzz_check(names.count(g.name) == 1, "a group that no name line names");
        }
    }
    fuzz_check(named == names.size(), "a name line lost, or a name listed twice");
    fuzz_check(in_groups == static_cast<long long>(m.triangles.size()), "group counts do not add up");
    for (const view_triangle& t : m.triangles) {
        fuzz_check(t.group < m.groups.size(), "a triangle of no group");
        for (float v : t.corner)
            fuzz_check(std::isfinite(v), "a number that is not finite drawn");
    }
    if (triangle_lines == 0)
        return 0;

    // Every view in turn, by the input's length: the same checks hold in each.
    const view_side side = static_cast<view_side>(size % 7);
    for (std::size_t limit : {view_triangle_limit, std::size_t{8}}) {
        view_picture p;
        build_picture(&p, &m, limit, side);
        fuzz_check(p.thinned == (m.triangles.size() > limit), "bounded drawing at the wrong count");
        if (p.thinned)
            fuzz_check(p.shapes.size() <= limit, "more shapes than the limit");
        else
            fuzz_check(p.shapes.size() == m.triangles.size(), "not one shape per triangle");
        // One output for every run: its megabyte buffer, made afresh each
        // time, would cost more than the drawing itself.
        static output out;
        std::string svg;
        output_to_memory(&out, &svg);
        write_svg(&out, &m, &p, "fuzz.raw", totals_line(&m, &p, "fuzz.raw"));
        output_flush(&out);
        std::size_t h = svg.find("height=\"");
        fuzz_check(h != std::string::npos, "no height");
        double height = std::strtod(svg.c_str() + h + 8, nullptr);
        fuzz_check(check_svg(svg, 800, height) == p.shapes.size(), "shapes in the picture miscounted");
    }
    return 0;
}
