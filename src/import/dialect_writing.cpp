/*
 * Writes one part of a model as text, in two passes over tables that the reading has filled.
 * choose_group_naming picks one name table with its per-face indexes, and write_part follows it;
 * the result points into the model, so the model must outlive it. The vertex pass comes first
 * because it fills new_index, through which the face pass turns the model's vertex indexes into
 * the part's own numbers, counted from 1.
 */
#include "import/dialect_writing.h"

#include "triangle/polygon_line.h"

#include <charconv>
#include <climits>

group_naming choose_group_naming(const obj_model* m, const std::string& model_group)
{
    if (m->named_groups)
        return group_naming{&m->groups, &m->face_group, model_group};
    return group_naming{&m->objects, &m->face_object, model_group};
}

part_totals write_part(output* out, const obj_model* m, const model_part* p,
                       const group_naming* naming, const std::string& header,
                       std::vector<int>* new_index)
{
    part_totals totals{p->vertices.size(), p->end_face - p->first_face, 0, 0};
    output_write(out, header.data(), header.size());
    output_write(out, "\n", 1);
    for (std::size_t k = 0; k < p->vertices.size(); ++k) {
        // Entries for vertices outside this part keep what an earlier part left, so p->vertices
        // must hold every corner of the part's faces.
        std::size_t v = static_cast<std::size_t>(p->vertices[k]);
        (*new_index)[v] = static_cast<int>(k) + 1;
        const std::size_t begin = m->vertex_start[v];
        output_write(out, "v ", 2);
        output_write(out, m->vertex_text.data() + begin, m->vertex_start[v + 1] - begin);
        output_write(out, "\n", 1);
    }
    // A name that happens to be the model's group's word is that group.
    auto same = naming->names->index.find(naming->model_group);
    const int model_group = same == naming->names->index.end() ? -1 : same->second;
    // Slot g + 1 stands for group g, so the model's group, -1, has slot 0.
    std::vector<unsigned char> named(naming->names->words.size() + 1, 0);
    // No face's g equals this, not even -1, so the first face gets its "g" line.
    int group = INT_MIN;
    for (std::size_t f = p->first_face; f < p->end_face; ++f) {
        int g = (*naming->face_name)[f];
        if (g < 0)
            g = model_group;
        if (g != group) {
            // Every face follows a "g" line: faces before the first one
            // would go to the section of the file's last group.
            const std::string& word = g < 0 ? naming->model_group
                                             : naming->names->words[static_cast<std::size_t>(g)];
            output_write(out, "g ", 2);
            output_write(out, word.data(), word.size());
            output_write(out, "\n", 1);
            group = g;
            // A group that comes back is counted once: faces in groups 0, 1, 0 give three "g"
            // lines but two groups.
            if (!named[static_cast<std::size_t>(g + 1)]) {
                named[static_cast<std::size_t>(g + 1)] = 1;
                ++totals.groups;
            }
        }
        const std::size_t begin = m->face_start[f];
        const std::size_t end = m->face_start[f + 1];
        if (end - begin > static_cast<std::size_t>(max_corners))
            ++totals.big_faces;
        output_write(out, "f", 1);
        for (std::size_t i = begin; i < end; ++i) {
            char* at = output_space(out, 16);
            *at = ' ';
            char* stop = std::to_chars(at + 1, at + 14, (*new_index)[static_cast<std::size_t>(m->corners[i])]).ptr;
            *stop++ = '/';
            output_commit(out, static_cast<std::size_t>(stop - at));
        }
        output_write(out, "\n", 1);
    }
    return totals;
}
