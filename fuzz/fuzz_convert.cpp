// Arbitrary bytes as the model text, through the conversion stage.
//
// The target reads the model itself (group list, vertex count, and every
// vertex's numbers as "%f" reads them, previous values carried over) and
// then holds the stage to it: the console text has the expected shape, with
// the listed groups in order; the polygon file has one section per listed
// group, in the same order; every polygon line has exactly as many corners
// as its count; and every corner is, text for text, one of the model's
// vertices. So no number that is not in the model can reach the polygon
// file. The polygons handed to the triangle stage in memory must be those of
// the file.

#include "app/pipeline.h"
#include "convert/conversion.h"
#include "fuzz_check.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr long vertex_limit = 32767;

struct model_facts {
    std::vector<std::string_view> listed;  // names of "g name" lines, first-seen order
    long vertex_lines = 0;
    std::unordered_set<std::string> corners;  // every vertex's "%f %f %f "
    std::vector<bool> face_line;             // by line number, from 1
    long face_lines = 0;
};

void read_facts(model_facts* m, std::string_view text)
{
    std::vector<std::string_view> lines = fuzz_input_lines(text);
    m->face_line.assign(lines.size() + 1, false);
    std::unordered_set<std::string_view> seen;
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        char parse0 = line.empty() ? '\0' : line[0];
        char parse1 = line.size() > 1 ? line[1] : '\0';
        if (parse0 == 'f') {
            m->face_line[k + 1] = true;
            ++m->face_lines;
        } else if (parse0 == 'g' && parse1 == ' ') {
            std::size_t i = 0;
            fuzz_word(line, &i);
            std::string_view name = fuzz_word(line, &i);
            if (!name.empty() && seen.insert(name).second)
                m->listed.push_back(name);
        } else if (parse0 == 'v' && parse1 == ' ') {
            ++m->vertex_lines;
            if (m->vertex_lines <= vertex_limit) {
                // Past the "v", up to three numbers.
                std::size_t i = 0;
                fuzz_word(line, &i);
                std::size_t used = 0;
                fuzz_read_floats(line.substr(i), xyz, 3, &used);
                m->corners.insert(fuzz_corner_text(xyz[0], xyz[1], xyz[2]));
            }
        }
    }
}

bool all_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Takes prefix off the front of *s; false when *s does not begin with it.
bool take(std::string_view* s, std::string_view prefix)
{
    if (s->substr(0, prefix.size()) != prefix)
        return false;
    s->remove_prefix(prefix.size());
    return true;
}

// "Face on line %lu names vertex %s, which does not exist; face skipped."
bool face_message(std::string_view line, const model_facts* m)
{
    if (!take(&line, "Face on line "))
        return false;
    std::size_t stop = line.find(' ');
    std::string_view number = line.substr(0, stop);
    fuzz_check(all_digits(number) && number[0] != '0', "face message: line number");
    unsigned long line_number = static_cast<unsigned long>(fuzz_digits_value(number));
    fuzz_check(line_number < m->face_line.size() && m->face_line[line_number],
               "face message: names a face line");
    line.remove_prefix(number.size());
    fuzz_check(take(&line, " names vertex "), "face message: wording");
    std::size_t end = line.find(',');
    std::string_view digits = line.substr(0, end);
    fuzz_check(all_digits(digits), "face message: vertex digits");
    std::size_t first = digits.find_first_not_of('0');
    std::string_view value = first == std::string_view::npos ? "" : digits.substr(first);
    fuzz_check(value.empty() || value.size() > 9 || fuzz_digits_value(value) > m->vertex_lines,
               "face message: the vertex exists");
    line.remove_prefix(digits.size());
    fuzz_check(line == ", which does not exist; face skipped.", "face message: wording");
    return true;
}

// "%d " and then count corners, each "%f %f %f " of a vertex of the model.
void check_polygon_line(std::string_view line, const model_facts* m)
{
    std::size_t blank = line.find(' ');
    fuzz_check(blank != std::string_view::npos, "polygon line: blank after the count");
    std::string_view count_text = line.substr(0, blank);
    fuzz_check(all_digits(count_text) && (count_text == "0" || count_text[0] != '0'),
               "polygon line: count");
    fuzz_check(count_text.size() < 10, "polygon line: count within the fuzz input's reach");
    long count = fuzz_digits_value(count_text);
    std::size_t i = blank + 1;
    for (long c = 0; c < count; ++c) {
        std::size_t begin = i;
        for (int k = 0; k < 3; ++k) {
            std::size_t next = line.find(' ', i);
            fuzz_check(next != std::string_view::npos && next > i,
                       "polygon line: fewer numbers than the count says");
            i = next + 1;
        }
        std::string corner(line.substr(begin, i - begin));
        fuzz_check(m->corners.count(corner) == 1, "polygon line: a corner that is no vertex");
    }
    fuzz_check(i == line.size(), "polygon line: more numbers than the count says");
}

bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The polygons handed to the triangle stage in memory must be the polygon
// file, line for line: the same names, the same counts, and each corner the
// value that the triangle stage would read from the corner's text.
void check_handover(const conversion* c, const std::vector<std::string_view>& written)
{
    // Every piece's polygons, one after the other, as one list.
    polygon_chunk all, piece;
    for (std::size_t k = 0; k < piece_count(c); ++k) {
        piece_polygons(c, k, &piece);
        for (int head : piece.items)
            all.items.push_back(head < 0 ? head - static_cast<int>(all.names.size()) : head);
        all.names.insert(all.names.end(), piece.names.begin(), piece.names.end());
    }
    const polygon_chunk* list = &all;
    const std::vector<Vector>& vertices = c->read_back;
    std::size_t item = 0;
    for (std::string_view line : written) {
        fuzz_check(item < list->items.size(), "handover: the list ends before the file");
        int head = list->items[item++];
        if (head < 0) {
            std::size_t name = static_cast<std::size_t>(-1 - head);
            fuzz_check(name < list->names.size() && list->names[name] == line,
                       "handover: a section name differs from the file's");
            continue;
        }
        // The polygon line holds its count, checked to be digits, and a blank.
        std::size_t blank = line.find(' ');
        long count = fuzz_digits_value(line.substr(0, blank));
        fuzz_check(count == head, "handover: a polygon's count differs from the file's");
        std::string_view rest = line.substr(blank);
        for (long corner = 0; corner < count; ++corner) {
            fuzz_check(item < list->items.size(), "handover: corners missing");
            int index = list->items[item++];
            fuzz_check(index >= 0 && static_cast<std::size_t>(index) < vertices.size(),
                       "handover: a corner names no vertex");
            float xyz[3];
            std::size_t used = 0;
            fuzz_check(fuzz_read_floats(rest, xyz, 3, &used) == 3,
                       "handover: corner text does not read");
            rest.remove_prefix(used);
            const Vector& v = vertices[static_cast<std::size_t>(index)];
            fuzz_check(same_bits(v.x, xyz[0]) && same_bits(v.y, xyz[1]) && same_bits(v.z, xyz[2]),
                       "handover: a corner differs from what its text reads as");
        }
    }
    fuzz_check(item == list->items.size(), "handover: the list goes on past the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // One output for every run: its megabyte buffer, made afresh each time,
    // would cost more than the stage itself.
    static output out;
    std::string pol;
    output_to_memory(&out, &pol);
    fuzz_console con;
    fuzz_console_open(&con);
    static conversion c;
    // Pieces of a few dozen bytes: every cut of a run at a line end, and
    // every piece edge at a name line, must leave the file as it is.
    bool converted = plan_conversion(&c, con.file, text, size, "fuzz", "fuzz.pol", 1 + size % 97);
    if (converted) {
        pipeline p{};
        pipeline_start(&p, &c, 1, kept_budget);
        pipeline_write_polygons(&p, &out, con.file);
        pipeline_stop(&p);
    }
    output_flush(&out);
    std::string console = fuzz_console_close(&con);

    model_facts m;
    read_facts(&m, std::string_view(text, size));

    std::vector<std::string_view> said = fuzz_output_lines(console, "console: a line without its end");
    std::size_t k = 0;
    auto next_said = [&]() {
        fuzz_check(k < said.size(), "console: text missing");
        return said[k++];
    };
    fuzz_check(next_said().empty(), "console: blank line before the announcement");
    fuzz_check(next_said() == "Reading fuzz for vertex count...", "console: announcement");
    for (std::size_t g = 0; g < m.listed.size(); ++g)
        fuzz_check(next_said() == " " + std::to_string(g) + " " + std::string(m.listed[g]),
                   "console: group listing");
    if (m.vertex_lines == 0 || m.vertex_lines > vertex_limit) {
        // The entry prints why; the stage only says no.
        fuzz_check(!converted, "refused model: result");
        fuzz_check(k == said.size(), "refused model: more text");
        fuzz_check(pol.empty(), "refused model: polygon file written");
        return 0;
    }
    fuzz_check(converted, "converted model: result");
    fuzz_check(next_said() == "Allocating memory for " + std::to_string(m.vertex_lines) + " vertices.",
               "console: allocation line");
    fuzz_check(next_said() == "Writing data to fuzz.pol.  Please wait...", "console: writing line");
    for (std::string_view name : m.listed) {
        fuzz_check(next_said() == "Working on " + std::string(name), "console: section line");
        while (k < said.size() && face_message(said[k], &m))
            ++k;
    }
    fuzz_check(k == said.size(), "console: unexpected text");

    // Sections: a name line never holds a blank, a polygon line always does.
    std::vector<std::string_view> written = fuzz_output_lines(pol, "polygon file: a line without its end");
    std::size_t section = 0;
    long polygon_lines = 0;
    for (std::string_view line : written) {
        if (line.find(' ') == std::string_view::npos) {
            fuzz_check(section < m.listed.size() && line == m.listed[section],
                       "polygon file: a name line that is not the next listed group");
            ++section;
        } else {
            fuzz_check(section > 0, "polygon file: a polygon before the first section");
            check_polygon_line(line, &m);
            ++polygon_lines;
        }
    }
    fuzz_check(section == m.listed.size(), "polygon file: a listed group without its section");
    // The faces before the first group line may go to two sections, no more.
    fuzz_check(polygon_lines <= 2 * m.face_lines, "polygon file: more polygons than faces");
    check_handover(&c, written);
    return 0;
}
