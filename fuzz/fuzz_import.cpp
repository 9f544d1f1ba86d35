// Arbitrary bytes as a standard OBJ file, through the importer.
//
// The first byte sets how many vertices a part may hold (3 to 66), so that
// small inputs are cut into parts too. Every part is held to the dialect:
// lines end in LF; a comment line first; at most that many vertex lines,
// each "v" and three numbers that "%f" reads whole, and each number a word
// of the input; then faces, every one after a "g" line of one plain word,
// and every one read by the conversion stage's own face reader with as many
// corners as it has entries, all of them vertices of the part. The faces
// written and those left out add up to the face lines read.

#include "convert/face_line.h"
#include "fuzz_check.h"
#include "import/dialect_writing.h"
#include "import/model_parts.h"
#include "import/obj_reading.h"
#include "io/line_reader.h"
#include "io/output.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check_part(std::string_view input, const std::string& text, std::size_t limit, std::size_t faces)
{
    std::vector<std::string_view> lines = fuzz_output_lines(text, "a part's line ends");
    fuzz_check(!lines.empty() && lines[0].substr(0, 15) == "# zobrix-import", "the header comes first");
    std::size_t vertices = 0;
    std::size_t k = 1;
    for (; k < lines.size() && lines[k].substr(0, 2) == "v "; ++k) {
        ++vertices;
        std::size_t i = 0;
        fuzz_word(lines[k], &i);
        for (int n = 0; n < 3; ++n) {
            std::string_view word = fuzz_word(lines[k], &i);
            float value;
            fuzz_check(!word.empty() && read_float(word.data(), word.data() + word.size(), &value) == word.size(),
                       "each coordinate reads whole");
            fuzz_check(input.find(word) != std::string_view::npos, "each coordinate is text of the input");
        }
        fuzz_check(fuzz_word(lines[k], &i).empty(), "a vertex line has three numbers");
    }
    fuzz_check(vertices <= limit, "a part holds at most the vertices it may");
    bool named = false;
    std::size_t face_lines = 0;
    std::vector<int> corners;
    std::string bad;
    for (; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        if (line.substr(0, 2) == "g ") {
            std::string_view name = line.substr(2);
            fuzz_check(!name.empty(), "a group line names a group");
            for (char c : name)
                fuzz_check(static_cast<unsigned char>(c) > ' ' && c != 0x7f, "a group name is one plain word");
            named = true;
            continue;
        }
        fuzz_check(line.substr(0, 2) == "f ", "after the vertices only group and face lines");
        fuzz_check(named, "every face follows a group line");
        fuzz_check(read_face_line(&corners, &bad, line, static_cast<long>(vertices)),
                   "every corner is a vertex of the part");
        fuzz_check(corners.size() == face_entry_count(line) && corners.size() >= 3,
                   "every entry of a face is a corner");
        ++face_lines;
    }
    fuzz_check(face_lines == faces, "the part holds its faces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t limit = 3 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    line_reader in;
    reader_from_memory(&in, input.data(), input.size());
    obj_model m;
    fuzz_check(read_obj(&m, &in), "text in memory reads to its end");
    reader_close(&in);

    std::vector<model_part> parts;
    split_parts(&parts, &m, limit);
    if (m.named_groups)
        m.left_out[left_object_name] = m.object_lines;
    fuzz_check(m.faces_read == face_count(&m) + m.left_out[left_short_face] + m.left_out[left_bad_face] +
                                   m.left_out[left_face_on_bad_vertex] + m.left_out[left_huge_face],
               "every face line is written or counted as left out");
    group_naming naming = choose_group_naming(&m, "model");
    std::vector<int> new_index(vertex_count(&m), 0);
    std::size_t written = 0;
    // One growing buffer for every part of every input: a fresh megabyte
    // buffer an input would cost more than the import itself.
    static output out;
    for (const model_part& p : parts) {
        output_to_buffer(&out);
        part_totals t = write_part(&out, &m, &p, &naming, "# zobrix-import of fuzz", &new_index);
        std::string text(out.buf.data(), out.len);
        fuzz_check(t.faces > 0 || parts.size() == 1, "only a model without faces has an empty part");
        check_part(input, text, limit, t.faces);
        written += t.faces;
    }
    fuzz_check(written == face_count(&m), "every face is written once");
    return 0;
}
