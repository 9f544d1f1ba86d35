/*
 * Turns the text into groups and triangles, line by line: each line is first classified on its
 * own, then the reader applies it to the model. A name line only switches the current group, and
 * the triangles after it refer to that group by its index in the groups list.
 */
#include "view/triangle_text.h"

#include "geometry/ieee_rules.h"
#include "text/float_text.h"
#include "text/words.h"

#include <cmath>
#include <unordered_map>

view_line classify_view_line(std::string_view line, std::string_view* name, float* xyz)
{
    std::size_t after = 0;
    std::string_view first = word_at(line, 0, &after);
    if (first.empty())
        return view_line::blank;
    // A copy of the position, so that looking for a second word leaves "after" where the number
    // loop must go on from.
    std::size_t next = after;
    if (word_at(line, next, &next).empty()) {
        *name = first;
        return view_line::name;
    }
    // Nine words, each read whole: "1.5x" or "1,5" is not a number here,
    // though the conversion would take its front.
    std::string_view word = first;
    for (int i = 0; i < 9; ++i) {
        if (word.empty())
            return view_line::bad;
        const char* end = word.data() + word.size();
        if (read_float(word.data(), end, &xyz[i]) != word.size())
            return view_line::bad;
        // The ninth pass fetches a tenth word, which must be empty for the line to be a triangle.
        word = word_at(line, after, &after);
    }
    return word.empty() ? view_line::triangle : view_line::bad;
}

bool read_triangle_text(view_model* m, line_reader* in)
{
    m->groups.clear();
    m->triangles.clear();
    m->triangle_lines = 0;
    m->not_finite = 0;
    m->bad_lines = 0;
    m->bad_line_numbers.clear();

    std::unordered_map<std::string, std::uint32_t> by_name;
    // No group until a name line, or a triangle before any name line, which
    // makes the unnamed group.
    std::uint32_t current = UINT32_MAX;
    long long number = 0;
    std::string_view line;
    while (read_line(in, &line)) {
        ++number;
        std::string_view name;
        view_triangle t;
        switch (classify_view_line(line, &name, t.corner)) {
        case view_line::blank:
            break;
        case view_line::name: {
            // The size before the push is the new group's index; a repeated name keeps its first
            // index, and nothing is pushed.
            auto [it, added] = by_name.try_emplace(std::string(name), static_cast<std::uint32_t>(m->groups.size()));
            if (added)
                m->groups.push_back(view_group{it->first, true, 0});
            current = it->second;
            break;
        }
        case view_line::triangle: {
            ++m->triangle_lines;
            bool finite = true;
            for (float v : t.corner)
                finite = finite && geom::is_finite(v);
            // The unnamed group stays out of by_name, so no name line can return to it. It is made
            // even when this triangle is then left out, and can end with a count of 0.
            if (current == UINT32_MAX) {
                current = static_cast<std::uint32_t>(m->groups.size());
                m->groups.push_back(view_group{std::string(), false, 0});
            }
            if (!finite) {
                ++m->not_finite;
                // Leaves the switch only: the line stays in triangle_lines, but neither the
                // group's count nor the triangles list takes it.
                break;
            }
            t.group = current;
            ++m->groups[current].triangles;
            m->triangles.push_back(t);
            break;
        }
        case view_line::bad:
            ++m->bad_lines;
            if (m->bad_line_numbers.size() < view_noted_lines)
                m->bad_line_numbers.push_back(number);
            break;
        }
    }
    // The loop ends alike at the end of the text and on a failure; this flag tells them apart.
    return !in->failed;
}
