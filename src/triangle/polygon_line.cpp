/*
 * Tells polygon lines from name lines and takes a polygon line apart in two steps: polygon_count
 * comes first, and its result must be checked against max_corners before read_polygon_corners
 * fills an array of that size.
 */
#include "triangle/polygon_line.h"

#include "text/float_text.h"

#include <cstring>

bool is_polygon_line(std::string_view line)
{
    return !line.empty() && line[0] >= '0' && line[0] <= '9' &&
           line.find(' ') != std::string_view::npos;
}

int polygon_count(std::string_view line, std::string_view* digits)
{
    std::size_t i = 0;
    // A zero is dropped only while another digit follows: "007" leaves "7" and "000" leaves "0".
    while (i + 1 < line.size() && line[i] == '0' && line[i + 1] >= '0' && line[i + 1] <= '9')
        ++i;
    std::size_t first = i;
    int count = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Past max_corners the count stops growing, at 179 at most, so a long run of digits cannot
        // overflow it.
        if (count <= max_corners)
            count = count * 10 + (line[i] - '0');
        ++i;
    }
    *digits = line.substr(first, i - first);
    return count > max_corners ? max_corners + 1 : count;
}

bool read_polygon_corners(Vector* poly, std::string_view line, int count)
{
    const char* text = line.data();
    const char* end = text + line.size();
    std::size_t start = count > 9 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        if (start >= line.size())
            return false;
        const char* p = text + start;
        float xyz[3];
        for (float& f : xyz) {
            std::size_t used = read_float(p, end, &f);
            if (used == 0)
                return false;
            p += used;
        }
        poly[i] = Vector{xyz[0], xyz[1], xyz[2]};
        // Steps by blanks, not by p: in "3 1 2 3 4 5 6" start goes from 1 to 7. With no blank left
        // it becomes line.size(), and a further corner fails.
        for (int j = 0; j < 3; ++j) {
            const void* blank = start + 1 < line.size()
                                    ? std::memchr(text + start + 1, ' ', line.size() - start - 1)
                                    : nullptr;
            start = blank ? static_cast<std::size_t>(static_cast<const char*>(blank) - text)
                          : line.size();
        }
    }
    return true;
}
