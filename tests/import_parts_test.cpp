// The importer's parts: where a model too big for one file is cut, and what
// the summary counts over all the parts.

#include "import/import_summary.h"
#include "import/model_parts.h"
#include "import/obj_reading.h"
#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

obj_model read_model(const std::string& text)
{
    line_reader in;
    reader_from_memory(&in, text.data(), text.size());
    obj_model m;
    EXPECT_TRUE(read_obj(&m, &in));
    reader_close(&in);
    return m;
}

std::string vertices(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "v " + std::to_string(i) + " 0 0\n";
    return s;
}

// A part takes faces while their vertices, counted once each, fit the limit:
// a part of exactly the limit is whole, one more vertex starts the next.
TEST(ImportParts, APartHoldsExactlyTheLimit)
{
    const struct {
        const char* what;
        std::size_t limit;
        std::vector<std::size_t> first_faces;  // of each part
    } rows[] = {
        {"six vertices in a part of six", 6, {0}},
        {"five vertices filling a part of five", 5, {0, 1, 3}},
    };
    // Faces over 1 2 3, 4 5 6, then 1 2 4 and 3 5 6: in a part of five the
    // third face fills the second part exactly, and the fourth needs 3 more.
    const std::string text = vertices(6) + "f 1 2 3\nf 4 5 6\nf 1 2 4\nf 3 5 6\n";
    for (const auto& row : rows) {
        obj_model m = read_model(text);
        std::vector<model_part> parts;
        split_parts(&parts, &m, row.limit);
        std::vector<std::size_t> firsts;
        for (const model_part& p : parts) {
            firsts.push_back(p.first_face);
            EXPECT_LE(p.vertices.size(), row.limit) << row.what;
        }
        EXPECT_EQ(firsts, row.first_faces) << row.what;
        EXPECT_EQ(parts.back().end_face, 4u) << row.what;
        EXPECT_EQ(m.left_out[left_unused_vertex], 0u) << row.what;
    }
}

// A vertex no part uses is counted once, whichever part the others went to;
// a vertex that could not be read is counted as such, not as unused.
TEST(ImportParts, UnusedVerticesAreCountedOverEveryPart)
{
    const std::string text = vertices(4) + "v 1 x 0\n" + vertices(3) +
                             "f 1 2 3\nf 4 6 7\nf 7 6 4\nf 1 3 2\n";
    for (std::size_t limit : {3u, 4u, 100u}) {
        obj_model m = read_model(text);
        std::vector<model_part> parts;
        split_parts(&parts, &m, limit);
        EXPECT_EQ(parts.size(), limit == 100 ? 1u : 3u) << limit;
        EXPECT_EQ(m.left_out[left_unused_vertex], 1u) << limit;  // vertex 8
        EXPECT_EQ(left_out_text(&m), "Left out: 1 unreadable vertex, 1 vertex no face uses.") << limit;
    }
}

}  // namespace
