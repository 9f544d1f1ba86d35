/*
 * Turns the lines of an OBJ file into an obj_model. read_obj joins continued lines and hands each
 * statement to read_statement, which sends it on by keyword; the current group and object carry
 * over from line to line in a reading. Faces may name vertices that come later, so their indexes
 * are checked against the final vertex count only once all lines are read. Whatever is dropped on
 * the way is counted by kind, and some kinds also add a problem with its line number.
 */
#include "import/obj_reading.h"

#include "import/group_word.h"
#include "text/decimal_text.h"
#include "text/obj_statement.h"
#include "text/words.h"

#include <string_view>

namespace {

struct keyword_kind {
    const char* word;
    left_out_kind kind;
};

const keyword_kind left_out_keywords[] = {
    {"vt", left_texture_vertex}, {"vn", left_normal},        {"vp", left_parameter_vertex},
    {"usemtl", left_material_use}, {"mtllib", left_material_library}, {"s", left_smoothing},
    {"l", left_line},            {"p", left_point},
    // Free-form curves and surfaces, and the statements that shape them.
    {"cstype", left_free_form}, {"deg", left_free_form},   {"bmat", left_free_form},
    {"step", left_free_form},   {"curv", left_free_form},  {"curv2", left_free_form},
    {"surf", left_free_form},   {"parm", left_free_form},  {"trim", left_free_form},
    {"hole", left_free_form},   {"scrv", left_free_form},  {"sp", left_free_form},
    {"end", left_free_form},    {"con", left_free_form},
};

// Expects keywords read_statement does not handle itself; the match is exact, so case matters.
left_out_kind kind_of_keyword(std::string_view word)
{
    for (const keyword_kind& k : left_out_keywords)
        if (word == k.word)
            return k.kind;
    return left_other;
}

int name_index(name_table* t, std::string_view name)
{
    // The lookup uses the converted word, so two names that group_word turns into the same word
    // share one index.
    std::string word = group_word(name);
    auto found = t->index.find(word);
    if (found != t->index.end())
        return found->second;
    int i = static_cast<int>(t->words.size());
    t->words.push_back(word);
    t->index.emplace(std::move(word), i);
    return i;
}

// What one line leaves behind for the next. The face buffer is kept here so that its storage is
// reused.
struct reading {
    obj_model* m;
    int group;   // the group faces go to, -1 before any named one
    int object;
    std::vector<int> face;  // the face being read
};

void read_vertex(reading* r, std::string_view rest, unsigned long long line)
{
    obj_model* m = r->m;
    std::string_view xyz[3];
    std::string_view which;
    float value[3];
    const bool good = vertex_words(rest, xyz, value, &which);
    if (good) {
        m->vertex_text.append(xyz[0]).append(" ").append(xyz[1]).append(" ").append(xyz[2]);
    } else {
        ++m->left_out[left_bad_vertex];
        std::string why = which.empty() ? std::string("has fewer than three coordinates")
                                        : "has the coordinate '" + shown_word(which) + "', which is not a number";
        // This vertex has not been added yet, so its number counted from 1 is the present count
        // plus one: after two vertices it is vertex 3.
        add_problem(&m->problems, line,
                    "vertex " + std::string(decimal(vertex_count(m) + 1).text) + " " + why +
                        "; faces that use it are left out.");
    }
    // An unreadable vertex still takes its place, with empty text, or every later vertex would
    // shift and faces would point at the wrong ones.
    m->vertex_bad.push_back(good ? 0 : 1);
    m->vertex_start.push_back(m->vertex_text.size());
}

void read_face(reading* r, std::string_view rest, unsigned long long line)
{
    obj_model* m = r->m;
    ++m->faces_read;
    r->face.clear();
    // The count at this line, not the final one: OBJ's negative indexes count back from the latest
    // vertex read so far.
    const long long so_far = static_cast<long long>(vertex_count(m));
    std::size_t at = 0;
    for (;;) {
        std::string_view entry = word_at(rest, at, &at);
        if (entry.empty())
            break;
        long long index = 0;
        if (!entry_vertex(entry, so_far, &index)) {
            ++m->left_out[left_bad_face];
            add_problem(&m->problems, line,
                        "face entry '" + shown_word(entry) + "' names no vertex; face left out.");
            // Corners are gathered in r->face first, so leaving here adds nothing to the model.
            return;
        }
        r->face.push_back(static_cast<int>(index));
    }
    // Entries are counted, not distinct vertices, so a face that repeats a vertex passes. A short
    // face is counted but adds no problem.
    if (r->face.size() < 3) {
        ++m->left_out[left_short_face];
        return;
    }
    m->corners.insert(m->corners.end(), r->face.begin(), r->face.end());
    m->face_start.push_back(m->corners.size());
    m->face_group.push_back(r->group);
    m->face_object.push_back(r->object);
    m->face_line.push_back(line);
}

void read_statement(reading* r, std::string_view line_text, unsigned long long line)
{
    obj_model* m = r->m;
    std::string_view text = without_comment(line_text);
    // A comment after a statement counts too, and the statement before it is still read.
    if (text.size() < line_text.size())
        ++m->left_out[left_comment];
    std::size_t at = 0;
    std::string_view keyword = word_at(text, 0, &at);
    if (keyword.empty())
        return;
    std::string_view rest = text.substr(at);
    if (keyword == "v") {
        read_vertex(r, rest, line);
    } else if (keyword == "f") {
        read_face(r, rest, line);
    } else if (keyword == "g" || keyword == "o") {
        // "g a b" puts the faces in groups a and b; the dialect has one
        // group a face, the first. A bare "g" is the default group again.
        std::string_view name = word_at(rest, 0, &at);
        if (keyword == "g") {
            // Holds for all faces that follow until the next g line.
            r->group = name.empty() ? -1 : name_index(&m->groups, name);
            m->named_groups = m->named_groups || !name.empty();
        } else {
            ++m->object_lines;
            r->object = name.empty() ? -1 : name_index(&m->objects, name);
        }
    } else {
        ++m->left_out[kind_of_keyword(keyword)];
    }
}

// Closes the faces: a face naming a vertex beyond the last, or one whose
// line could not be read, is reported and left out.
void check_faces(obj_model* m)
{
    // Final now, so an index of 8 in a file of 8 vertices is out of range and is reported as
    // vertex 9.
    const long long vertices = static_cast<long long>(vertex_count(m));
    std::vector<unsigned char> keep(face_count(m), 1);
    problem_list late{{}, 0};
    for (std::size_t f = 0; f < face_count(m); ++f) {
        std::string why;
        // Stops at the first bad corner, so a face is counted and reported once.
        for (std::size_t i = m->face_start[f]; i < m->face_start[f + 1] && why.empty(); ++i) {
            int v = m->corners[i];
            if (v >= vertices) {
                ++m->left_out[left_bad_face];
                why = "face names vertex " + std::string(decimal(v + 1LL).text) + ", but the file has " +
                      decimal(vertices).text + "; face left out.";
            } else if (m->vertex_bad[static_cast<std::size_t>(v)]) {
                ++m->left_out[left_face_on_bad_vertex];
                why = "face uses vertex " + std::string(decimal(v + 1LL).text) +
                      ", which could not be read; face left out.";
            }
        }
        if (!why.empty()) {
            keep[f] = 0;
            add_problem(&late, m->face_line[f], why);
        }
    }
    keep_faces(m, keep);

    // Both lists are in line order: the first few of both are the first few.
    std::vector<line_problem> merged;
    std::size_t a = 0, b = 0;
    const std::vector<line_problem>& early = m->problems.shown;
    while (merged.size() < problems_shown && (a < early.size() || b < late.shown.size())) {
        // The test for an exhausted late list comes first, so that late.shown[b] is never read
        // past its end.
        bool take_early = b == late.shown.size() ||
                          (a < early.size() && early[a].line <= late.shown[b].line);
        merged.push_back(take_early ? early[a++] : late.shown[b++]);
    }
    // Only now may the shown list be replaced, as early refers to it. The counts are added in
    // full, including problems not shown.
    m->problems.shown = std::move(merged);
    m->problems.count += late.count;
}

}  // namespace

bool read_obj(obj_model* m, line_reader* in)
{
    *m = obj_model{};
    m->vertex_start.push_back(0);
    m->face_start.push_back(0);
    m->problems.count = 0;
    reading r{m, -1, -1, {}};
    std::string joined;
    std::string_view line;
    unsigned long long number = 0;
    while (read_line(in, &line)) {
        // A statement over several lines is reported under the number of its first.
        unsigned long long first = ++number;
        if (!continues(line)) {
            read_statement(&r, line, first);
            continue;
        }
        // Copied, because the next read_line call invalidates the view.
        joined.assign(before_backslash(line));
        bool more = true;
        // If the text ends right after a backslash, the loop stops and what was joined is still
        // read as a statement.
        while (more && read_line(in, &line)) {
            ++number;
            more = continues(line);
            // Keeps words apart across the break: "f 1 2\" followed by "3" must not become "f 1
            // 23".
            joined += ' ';
            joined.append(more ? before_backslash(line) : line);
        }
        read_statement(&r, joined, first);
    }
    // read_line returns false both at the end and on a failed read; only this flag tells them
    // apart. After a failure the faces are unchecked and may hold indexes out of range, so the
    // model must not be used.
    if (in->failed)
        return false;
    check_faces(m);
    return true;
}
