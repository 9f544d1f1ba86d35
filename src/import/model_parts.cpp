#include "import/model_parts.h"

#include "text/decimal_text.h"

#include <algorithm>

namespace {

// Faces with more distinct vertices than a part holds are left out.
// seen[v] is the last face that counted vertex v.
void leave_out_huge_faces(obj_model* m, std::size_t limit, std::vector<std::size_t>* seen)
{
    std::vector<unsigned char> keep(face_count(m), 1);
    bool any = false;
    for (std::size_t f = 0; f < face_count(m); ++f) {
        std::size_t begin = m->face_start[f];
        std::size_t end = m->face_start[f + 1];
        // The distinct vertices cannot outnumber the corners, so only faces with more corners than
        // the limit need counting.
        if (end - begin <= limit)
            continue;
        std::size_t distinct = 0;
        for (std::size_t i = begin; i < end; ++i) {
            std::size_t& s = (*seen)[static_cast<std::size_t>(m->corners[i])];
            if (s != f) {
                s = f;
                ++distinct;
            }
        }
        if (distinct > limit) {
            keep[f] = 0;
            any = true;
            ++m->left_out[left_huge_face];
            add_problem(&m->problems, m->face_line[f],
                        "face has " + std::string(decimal(distinct).text) +
                            " distinct vertices, more than a model may hold; face left out.");
        }
    }
    if (any) {
        keep_faces(m, keep);
        // These problems were appended behind those already listed, which may concern later lines.
        std::sort(m->problems.shown.begin(), m->problems.shown.end(),
                  [](const line_problem& a, const line_problem& b) { return a.line < b.line; });
    }
}

}  // namespace

void split_parts(std::vector<model_part>* parts, obj_model* m, std::size_t limit)
{
    parts->clear();
    const std::size_t vertices = vertex_count(m);
    std::vector<std::size_t> seen(vertices, static_cast<std::size_t>(-1));
    leave_out_huge_faces(m, limit, &seen);
    // The marks hold face numbers from before keep_faces; a stale one equal to a new number would
    // hide a vertex from the count.
    std::fill(seen.begin(), seen.end(), static_cast<std::size_t>(-1));

    // stamp[v]: the last part that took vertex v; seen[v]: the last face
    // that counted it, so that a vertex repeated in a face counts once.
    std::vector<int> stamp(vertices, -1);
    model_part part{0, 0, {}};
    int id = 0;
    for (std::size_t f = 0; f < face_count(m); ++f) {
        std::size_t begin = m->face_start[f];
        std::size_t end = m->face_start[f + 1];
        std::size_t fresh = 0;
        for (std::size_t i = begin; i < end; ++i) {
            std::size_t v = static_cast<std::size_t>(m->corners[i]);
            if (stamp[v] != id && seen[v] != f) {
                seen[v] = f;
                ++fresh;
            }
        }
        // With limit 4, faces (0 1 2) and (2 1 3) fill a part with 4 vertices; (3 4 5) brings 2
        // fresh ones, 6 in all, so it opens the next part, which takes 3 again. A face alone
        // always fits, so no part is closed empty.
        if (part.vertices.size() + fresh > limit) {
            part.end_face = f;
            parts->push_back(std::move(part));
            part = model_part{f, f, {}};
            ++id;
        }
        for (std::size_t i = begin; i < end; ++i) {
            std::size_t v = static_cast<std::size_t>(m->corners[i]);
            if (stamp[v] != id) {
                stamp[v] = id;
                part.vertices.push_back(static_cast<int>(v));
            }
        }
    }
    // A model without faces still makes one (empty) part.
    part.end_face = face_count(m);
    parts->push_back(std::move(part));

    std::vector<unsigned char> used(vertices, 0);
    for (model_part& p : *parts) {
        std::sort(p.vertices.begin(), p.vertices.end());
        for (int v : p.vertices)
            used[static_cast<std::size_t>(v)] = 1;
    }
    // Unreadable vertices are skipped, as they were counted when read.
    for (std::size_t v = 0; v < vertices; ++v)
        if (!used[v] && !m->vertex_bad[v])
            ++m->left_out[left_unused_vertex];
}

namespace {

// The decimal number that ends s[0, *end) and starts after a word of its
// own, no leading zero; *end moves to its start.
bool number_before(const std::string& s, std::size_t* end, std::size_t* value)
{
    std::size_t at = *end;
    while (at > 0 && s[at - 1] >= '0' && s[at - 1] <= '9')
        --at;
    if (at == *end || *end - at > 9 || s[at] == '0')
        return false;
    *value = std::stoul(s.substr(at, *end - at));
    *end = at;
    return true;
}

bool word_before(const std::string& s, std::size_t* end, const std::string& word)
{
    if (*end < word.size() || s.compare(*end - word.size(), word.size(), word) != 0)
        return false;
    *end -= word.size();
    return true;
}

}  // namespace

bool part_header_numbers(const std::string& line, std::size_t* k, std::size_t* parts)
{
    const std::string mark = "# zobrix-import of ";
    if (line.compare(0, mark.size(), mark) != 0)
        return false;
    std::size_t end = line.size();
    if (end > 0 && line[end - 1] == '\r')
        --end;
    // From the end: the model's name may hold anything.
    return number_before(line, &end, parts) && word_before(line, &end, " of ") && number_before(line, &end, k) &&
           word_before(line, &end, ", part ") && end >= mark.size() && *k >= 1 && *k <= *parts;
}
