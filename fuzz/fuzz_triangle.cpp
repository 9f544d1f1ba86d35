// Arbitrary bytes as the polygon text, through the triangle stage.
//
// The target reads the polygon text itself, line by line with the stage's
// rules (a digit-led line holding a blank is a polygon line, its corners read
// as "%f" reads them from the blank in front of each), cuts each polygon with
// remove_triangle and checks every cut: three corners that stand next to
// each other in what is left of the polygon, handed back in its order, the
// polygon one corner shorter, at most n - 2 triangles in all. From that it
// writes the triangle file and the console text the stage must give, and
// compares them byte for byte with what the stage gave.

#include "fuzz_check.h"
#include "geometry/triangulate.h"
#include "triangle/triangle_stage.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int corner_limit = 17;

// The count at the front of a polygon line: its digits without leading zeros
// ("0" for zero) and its value, or corner_limit + 1 for anything larger.
int leading_count(std::string_view line, std::string_view* digits)
{
    std::size_t end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    std::size_t first = 0;
    while (first + 1 < end && line[first] == '0')
        ++first;
    *digits = line.substr(first, end - first);
    if (digits->size() > 2)
        return corner_limit + 1;
    int count = 0;
    for (char c : *digits)
        count = count * 10 + (c - '0');
    return count > corner_limit ? corner_limit + 1 : count;
}

// The corners of a polygon line. Each is read from the blank in front of it:
// index 1 for the first (2 when the count has two digits), then three blanks
// on for each next one. False when the line has fewer than count.
bool read_corners(Vector* poly, std::string_view line, int count)
{
    std::size_t start = count > 9 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        if (start >= line.size())
            return false;
        float xyz[3];
        std::size_t used = 0;
        if (fuzz_read_floats(line.substr(start), xyz, 3, &used) != 3)
            return false;
        poly[i] = Vector{xyz[0], xyz[1], xyz[2]};
        for (int j = 0; j < 3; ++j) {
            std::size_t blank = line.find(' ', start + 1);
            start = blank == std::string_view::npos ? line.size() : blank;
        }
    }
    return true;
}

// Cuts the polygon to the end, checking every cut, and writes the triangles.
void cut_polygon(std::string* raw, const Vector* corners, int count)
{
    Vector poly[corner_limit];
    std::vector<int> left;  // the original place of each corner still in the polygon
    for (int i = 0; i < count; ++i) {
        poly[i] = corners[i];
        left.push_back(i);
    }
    int polysize = count;
    int number[corner_limit];
    for (int i = 0; i < count; ++i)
        number[i] = i;
    int triangles = 0;
    for (;;) {
        Vector before[corner_limit];
        for (int i = 0; i < count; ++i)
            before[i] = poly[i];
        fuzz_cut done{0, polysize, {-2, -2, -2}};
        done.r = remove_triangle(poly, number, &polysize, done.tri);
        if (!fuzz_check_cut(&done, polysize, poly, number, before, count, corners, count, &left, &triangles))
            break;
        for (int k : done.tri)
            *raw += fuzz_corner_text(corners[k].x, corners[k].y, corners[k].z);
        *raw += '\n';
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // One output for every run: its megabyte buffer, made afresh each time,
    // would cost more than the stage itself.
    static output out;
    std::string raw;
    output_to_memory(&out, &raw);
    line_reader in;
    reader_from_memory(&in, text.data(), text.size());
    fuzz_console con;
    fuzz_console_open(&con);
    polygon_source source;
    source_from_lines(&source, &in);
    triangulate_polygons(&source, &out, con.file, false);
    output_flush(&out);
    reader_close(&in);
    std::string console = fuzz_console_close(&con);

    std::string want_raw;
    std::string want_console;
    long long cnt = 0;
    char message[128];
    for (std::string_view line : fuzz_input_lines(text)) {
        bool polygon = !line.empty() && line[0] >= '0' && line[0] <= '9' &&
                       line.find(' ') != std::string_view::npos;
        if (!polygon) {
            std::size_t i = 0;
            std::string_view name = fuzz_word(line, &i);
            if (!name.empty()) {
                want_raw += name;
                want_raw += '\n';
            }
            continue;
        }
        std::string_view digits;
        int count = leading_count(line, &digits);
        if (count > corner_limit) {
            want_console += "Polygon " + std::to_string(cnt) + " too large (" + std::string(digits) +
                            "), skipping.\n";
            continue;
        }
        Vector corners[corner_limit];
        if (!read_corners(corners, line, count)) {
            std::snprintf(message, sizeof message, "Polygon %lld has too few corners (%d), skipping.\n",
                          cnt, count);
            want_console += message;
            continue;
        }
        cut_polygon(&want_raw, corners, count);
        ++cnt;
        if (cnt % 10 == 0)
            want_console += std::to_string(cnt) + "\r";
    }
    fuzz_check(raw == want_raw, "triangle file differs from the lines read");
    fuzz_check(console == want_console, "console text differs from the lines read");
    return 0;
}
