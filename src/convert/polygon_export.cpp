// The pieces of the polygon file, and the same polygons for the triangle
// stage, from the plan and the model text alone.

#include "convert/conversion.h"

#include "convert/face_line.h"
#include "text/line_split.h"

#include <charconv>

namespace {

void write_face(const conversion* c, output* out, const std::vector<int>& corners)
{
    // At most 23 bytes go to the digits, which leaves one for the blank.
    char* p = output_space(out, 24);
    char* stop = std::to_chars(p, p + 23, corners.size()).ptr;
    *stop++ = ' ';
    output_commit(out, static_cast<std::size_t>(stop - p));
    const corner_table& t = c->vertex_text;
    for (int v : corners) {
        // The table needs one start more than there are vertices, so that the last vertex has an
        // end too.
        const std::size_t size = t.start[v + 1] - t.start[v];
        // The extra corner_block is slack for the copy; only size bytes are committed, so the next
        // corner overwrites the rest.
        copy_corner(output_space(out, size + corner_block), t.text.data() + t.start[v], size);
        output_commit(out, size);
    }
    output_write(out, "\n", 1);
}

// Walks the faces of piece k once, writing them as the polygon file's text
// (text given) and as the items the triangle stage reads (chunk given).
void walk_piece(const conversion* c, std::size_t k, piece_text* text, polygon_chunk* chunk)
{
    // Declared outside the loops so that their storage is reused from face to face.
    std::vector<int> corners;
    std::string bad;
    const long vertex_count = static_cast<long>(c->scan.vertices.size());
    for (std::size_t i = c->piece_start[k]; i < c->piece_start[k + 1]; ++i) {
        const text_segment& g = c->segments[i];
        if (g.title >= 0) {
            std::string_view title = c->scan.names[g.title];
            if (text) {
                output_write(&text->text, title.data(), title.size());
                output_write(&text->text, "\n", 1);
                // A title counts as 0 lines, which keeps lines at one entry per segment of the
                // piece.
                text->lines.push_back(0);
            }
            if (chunk) {
                // Titles are negative, so they cannot be taken for a corner count: the chunk's
                // first title is -1, its second -2. The index counts within this chunk, and must
                // be taken before the name is pushed.
                chunk->items.push_back(-1 - static_cast<int>(chunk->names.size()));
                chunk->names.push_back(title);
            }
            continue;
        }
        const char* pos = c->text + g.begin;
        const char* end = c->text + g.end;
        unsigned long long line_number = 0;
        std::string_view line;
        // The count starts at 0 in each segment and includes lines that are skipped, so it ends as
        // the segment's number of lines.
        for (; next_line(&pos, end, &line); ++line_number) {
            if (line.empty() || line[0] != 'f')
                continue;
            bool may_lose = false;
            // Whether entries were lost is the polygon file's question only.
            if (!read_face_line(&corners, &bad, line, vertex_count, text ? &may_lose : nullptr)) {
                if (text)
                    text->notes.push_back(face_note{i, line_number, bad});
                // A refused face goes to neither output, which keeps the text and the chunk in
                // step.
                continue;
            }
            if (text) {
                write_face(c, &text->text, corners);
                // The entries are counted again only when the reader raised the flag.
                if (may_lose && face_entry_count(line) > corners.size())
                    ++text->short_faces;
            }
            if (chunk) {
                // A triangle on vertices 0, 1 and 2 is stored as 3, 0, 1, 2.
                chunk->items.push_back(static_cast<int>(corners.size()));
                chunk->items.insert(chunk->items.end(), corners.begin(), corners.end());
            }
        }
        if (text)
            text->lines.push_back(line_number);
    }
}

}  // namespace

// Clears whatever out and chunk held, so both can be reused between pieces. The chunk may be null
// when only the text is wanted.
void format_piece(const conversion* c, std::size_t k, piece_text* out, polygon_chunk* chunk)
{
    output_to_buffer(&out->text);
    out->notes.clear();
    out->lines.clear();
    out->short_faces = 0;
    if (chunk) {
        chunk->items.clear();
        chunk->names.clear();
    }
    walk_piece(c, k, out, chunk);
}

// Gives the polygons format_piece would, without text or notes; here the chunk must not be null.
void piece_polygons(const conversion* c, std::size_t k, polygon_chunk* chunk)
{
    chunk->items.clear();
    chunk->names.clear();
    walk_piece(c, k, nullptr, chunk);
}
