/*
 * Cuts the model text, in one pass, into byte ranges that share a current group name, and gathers
 * vertices and counts on the way. A name gets its index when first met, and the per-name vectors
 * grow together, so one index fits them all. Runs of one name are chained in file order through
 * next. Names are views, not copies, so the model text must outlive the scan.
 */
#include "convert/model_scan.h"

#include "convert/vertex_line.h"
#include "text/line_split.h"
#include "text/words.h"

namespace {

int name_for(model_scan* s, std::string_view name)
{
    auto found = s->name_index.find(name);
    if (found != s->name_index.end())
        return found->second;
    int index = static_cast<int>(s->names.size());
    s->names.push_back(name);
    s->name_index.emplace(name, index);
    s->group_of_name.push_back(-1);
    s->first_run.push_back(-1);
    s->last_run.push_back(-1);
    return index;
}

void start_run(model_scan* s, int name, std::size_t begin, unsigned long long line_number)
{
    int index = static_cast<int>(s->runs.size());
    // The run starts empty; scan_model sets its end when the name changes or the text runs out.
    s->runs.push_back(face_run{begin, begin, line_number, name, -1});
    if (s->last_run[name] >= 0)
        s->runs[s->last_run[name]].next = index;
    else
        s->first_run[name] = index;
    s->last_run[name] = index;
}

}  // namespace

void scan_model(model_scan* s, const char* text, std::size_t size)
{
    *s = model_scan{};
    // Zeroing would leave 0 here, which is a valid name index.
    s->last_listed_name = -1;
    s->last_current_name = -1;
    s->runs.push_back(face_run{0, 0, 1, -1, -1});

    // The first vertex line's missing coordinates are 0; later ones carry over.
    Vector vertex{0.0f, 0.0f, 0.0f};
    const char* pos = text;
    const char* end = text + size;
    std::string_view line;
    unsigned long long line_number = 0;
    while (next_line(&pos, end, &line)) {
        ++line_number;
        if (line.empty())
            continue;
        char parse0 = line[0];
        char parse1 = line.size() > 1 ? line[1] : '\0';
        if (parse0 == 'v' && parse1 == ' ') {
            ++s->vertex_lines;
            if (s->vertex_lines <= max_vertices) {
                read_vertex_line(&vertex, line);
                s->vertices.push_back(vertex);
            }
        } else if (parse0 == 'f') {
            ++s->face_lines;
        } else if (parse0 == 'g') {
            std::string_view word = second_word(line);
            if (word.empty())
                continue;
            // A repeat of the current name skips the hash lookup.
            int name = s->last_current_name >= 0 && s->names[s->last_current_name] == word
                           ? s->last_current_name
                           : name_for(s, word);
            if (parse1 == ' ') {
                if (s->group_of_name[name] < 0) {
                    s->group_of_name[name] = static_cast<int>(s->group_list.size());
                    s->group_list.push_back(name);
                }
                s->last_listed_name = name;
            }
            if (name != s->last_current_name) {
                s->runs.back().end = static_cast<std::size_t>(line.data() - text);
                start_run(s, name, static_cast<std::size_t>(pos - text), line_number + 1);
                s->last_current_name = name;
            }
        }
    }
    s->runs.back().end = size;
    s->text_size = size;
}
