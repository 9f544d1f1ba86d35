/*
 * Keeps the problem list short while counting every problem, and removes faces by closing up the
 * parallel face arrays in place.
 */
#include "import/obj_model.h"

void add_problem(problem_list* list, unsigned long long line, std::string text)
{
    ++list->count;
    if (list->shown.size() < problems_shown)
        list->shown.push_back(line_problem{line, std::move(text)});
}

void keep_faces(obj_model* m, const std::vector<unsigned char>& keep)
{
    std::size_t kept = 0;
    std::size_t corner_out = 0;
    for (std::size_t f = 0; f < face_count(m); ++f) {
        std::size_t begin = m->face_start[f];
        std::size_t end = m->face_start[f + 1];
        if (!keep[f])
            continue;
        // Writing in place works because kept never passes f, and both bounds of f were read
        // above. Faces of 3, 4 and 3 corners without the middle one turn starts 0 3 7 10 into 0 3
        // 6.
        m->face_start[kept] = corner_out;
        for (std::size_t i = begin; i < end; ++i)
            m->corners[corner_out++] = m->corners[i];
        m->face_group[kept] = m->face_group[f];
        m->face_object[kept] = m->face_object[f];
        m->face_line[kept] = m->face_line[f];
        ++kept;
    }
    m->face_start[kept] = corner_out;
    m->face_start.resize(kept + 1);
    m->corners.resize(corner_out);
    m->face_group.resize(kept);
    m->face_object.resize(kept);
    m->face_line.resize(kept);
}
