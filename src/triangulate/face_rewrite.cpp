#include "triangulate/face_rewrite.h"

#include "geometry/ieee_rules.h"
#include "geometry/predicates.h"
#include "text/decimal_text.h"
#include "text/obj_statement.h"
#include "text/words.h"
#include "triangulate/obj_text.h"

#include <cmath>

namespace {

struct face_context {
    const model_plan* plan;
    unsigned long long vertices_so_far;
    unsigned long long line;    // the face's first line
    face_rule rule;
    bool only_cut;
    std::string* out;
    const char* pending;  // where the bytes still to be copied as they are start
    rewrite_report* report;
    rewrite_scratch* s;
    const std::atomic<bool>* stop;  // the caller's, or null
    mesh_piece* mesh;               // null: text
    unsigned long long uvs_so_far, normals_so_far;
};

void add_problem(rewrite_report* r, unsigned long long line, std::string text)
{
    ++r->problem_count;
    if (r->problems.size() < lines_shown)
        r->problems.push_back(face_problem{line, std::move(text)});
}

void count_first(unsigned long long* count, unsigned long long* first, unsigned long long line)
{
    if ((*count)++ == 0)
        *first = line;
}

// A later chunk's count added, the first line kept from the earliest chunk
// that had one.
void add_with_first(unsigned long long* count, unsigned long long* first, unsigned long long later_count,
                    unsigned long long later_first)
{
    if (*count == 0)
        *first = later_first;
    *count += later_count;
}

// Why no face can be cut from these entries, or empty when every entry
// names a vertex that was read; the corners' points then fill s->poly, and
// their vertices s->vertex. A mesh takes only vertices that are finite
// numbers: its readers refuse any other.
std::string check_entries(face_context* c)
{
    const model_plan* plan = c->plan;
    const long long vertices = static_cast<long long>(plan->point.count);
    c->s->poly.clear();
    c->s->judged.clear();
    c->s->vertex.clear();
    const bool texts = plan->text_point.count > 0;
    for (std::string_view entry : c->s->entries) {
        long long index = 0;
        if (!entry_vertex(entry, static_cast<long long>(c->vertices_so_far), &index))
            return "face entry '" + shown_word(entry) + "' names no vertex";
        if (index >= vertices)
            return "face names vertex " + std::string(decimal(index + 1).text) + ", but the file has " +
                   decimal(vertices).text;
        if (vertex_is_bad(plan, static_cast<unsigned long long>(index)))
            return "face uses vertex " + std::string(decimal(index + 1).text) + ", which could not be read";
        if (c->mesh) {
            const Vector& p = vertex_at(text_positions(plan), static_cast<std::size_t>(index));
            if (!geom::is_finite(p.x) || !geom::is_finite(p.y) || !geom::is_finite(p.z))
                return "face uses vertex " + std::string(decimal(index + 1).text) + ", which is not a finite number";
            c->s->vertex.push_back(static_cast<std::uint32_t>(index));
        }
        c->s->poly.push_back(vertex_at(&plan->point, static_cast<std::size_t>(index)));
        if (texts)
            c->s->judged.push_back(vertex_at(&plan->text_point, static_cast<std::size_t>(index)));
    }
    return std::string();
}

void tell_verdict(rewrite_report* r, face_rule rule, const face_cut_result* cut, unsigned long long line)
{
    unsigned long long* why = cut->verdict == face_verdict::folded      ? &r->folded
                              : cut->verdict == face_verdict::left_over ? &r->left_over
                              : cut->verdict == face_verdict::too_large ? &r->too_large
                                                                        : nullptr;
    if (why) {
        ++*why;
        if (r->first_replaced == 0)
            r->first_replaced = line;
    }
    // A face the rules cut whatever the rule (a corner not a finite
    // number) says nothing on validity.
    if (rule != face_rule::exact && !cut->valid && cut->verdict != face_verdict::rules)
        count_first(&r->not_valid, &r->first_not_valid, line);
}

// Whether the triangle's corners lie on one line: its area is zero in each
// of the three planes of the axes, decided exactly. A corner that is not a
// finite number gives no area to speak of, and is not counted.
bool has_no_area(const Vector& a, const Vector& b, const Vector& c)
{
    for (const Vector* p : {&a, &b, &c})
        if (!geom::is_finite(p->x) || !geom::is_finite(p->y) || !geom::is_finite(p->z))
            return false;
    return geom::orient2d(a.x, a.y, b.x, b.y, c.x, c.y) == 0 &&
           geom::orient2d(a.y, a.z, b.y, b.z, c.y, c.z) == 0 &&
           geom::orient2d(a.z, a.x, b.z, b.x, c.z, c.x) == 0;
}

void count_flat(face_context* c)
{
    const rewrite_scratch* s = c->s;
    const Vector* seen = s->judged.empty() ? s->seen.data() : s->judged.data();
    rewrite_report* r = c->report;
    for (std::size_t t = 0; t + 2 < s->tri.size(); t += 3) {
        if (!has_no_area(seen[s->tri[t]], seen[s->tri[t + 1]], seen[s->tri[t + 2]]))
            continue;
        count_first(&r->flat_triangles, &r->first_flat, c->line);
    }
}

// Writes the face's triangles in place of its statement: the face's own
// indent, each corner's entry text, a comment the face had on the first
// triangle (an empty one where the line would end in a backslash), and the
// face's own line end after each (the file's between them when the face's
// last line has none).
void write_triangles(face_context* c, const obj_statement* st, std::string_view indent,
                     std::string_view comment)
{
    const std::vector<int>& tri = c->s->tri;
    std::string_view between = st->line_end.empty() ? std::string_view(c->plan->line_end) : st->line_end;
    std::string* out = c->out;
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        out->append(indent);
        out->push_back('f');
        for (std::size_t k = 0; k < 3; ++k) {
            out->push_back(' ');
            out->append(c->s->entries[static_cast<std::size_t>(tri[t + k])]);
        }
        if (t == 0 && !comment.empty()) {
            out->push_back(' ');
            out->append(comment);
        } else if (out->back() == '\\') {
            // An entry may end in a backslash ("3/\\"); last on a line it
            // would join the next line to this one. An empty comment after it
            // keeps the line to itself.
            out->append(" #");
        }
        out->append(t + 3 < tri.size() ? between : st->line_end);
    }
}

// How many of the attribute the file has, and whether the one at index
// can be used: numbers read, and a normal not of zero length.
unsigned long long attribute_count(const model_plan* plan, int field)
{
    return field == 1 ? plan->uv.count : plan->normal.count;
}

bool usable(const model_plan* plan, int field, std::size_t index)
{
    if (field == 1) {
        const uv_pair& t = list_at(&plan->uv, index);
        return geom::is_finite(t.u) && geom::is_finite(t.v);
    }
    const Vector& a = vertex_at(&plan->normal, index);
    return geom::is_finite(a.x) && geom::is_finite(a.y) && geom::is_finite(a.z) &&
           !(a.x == 0 && a.y == 0 && a.z == 0);
}

// The texture coordinate (field 1) or normal (field 2) of every corner,
// into *to: no_attribute for a corner without one it can use. Why the face
// cannot be used, when an entry names one the file does not have; else
// empty.
std::string face_attribute(face_context* c, int field, std::vector<std::uint32_t>* to)
{
    const char* what = field == 1 ? "texture coordinate" : "normal";
    const long long so_far = static_cast<long long>(field == 1 ? c->uvs_so_far : c->normals_so_far);
    to->clear();
    for (std::string_view entry : c->s->entries) {
        long long index = 0;
        const entry_field named = entry_attribute(entry, field, so_far, &index);
        if (named == entry_field::wrong)
            return "face entry '" + shown_word(entry) + "' names no " + what;
        if (named == entry_field::none) {
            to->push_back(no_attribute);
            continue;
        }
        const unsigned long long count = attribute_count(c->plan, field);
        if (static_cast<unsigned long long>(index) >= count)
            return "face names " + std::string(what) + " " + decimal(index + 1).text + ", but the file has " +
                   decimal(count).text;
        to->push_back(usable(c->plan, field, static_cast<std::size_t>(index)) ? static_cast<std::uint32_t>(index)
                                                                             : no_attribute);
    }
    return std::string();
}

bool has_colour(const model_plan* plan, std::uint32_t vertex)
{
    if (plan->colour.count == 0)
        return false;
    const Vector& k = vertex_at(&plan->colour, vertex);
    return geom::is_finite(k.x) && geom::is_finite(k.y) && geom::is_finite(k.z);
}

// Each triangle has an attribute where all three of its corners have it: a
// triangle of a face whose every corner has one keeps it, as it would from
// the triangles of an OBJ output. The triangles where only some corners
// have it are counted.
void add_mesh_triangles(face_context* c)
{
    const rewrite_scratch* s = c->s;
    mesh_piece* m = c->mesh;
    rewrite_report* r = c->report;
    for (std::size_t t = 0; t + 2 < s->tri.size(); t += 3) {
        std::size_t e[3];
        int uvs = 0, normals = 0, colours = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            e[k] = static_cast<std::size_t>(s->tri[t + k]);
            uvs += s->uv[e[k]] != no_attribute;
            normals += s->normal[e[k]] != no_attribute;
            colours += has_colour(c->plan, s->vertex[e[k]]);
        }
        const int have[3] = {uvs, normals, colours};
        for (int a = 0; a < 3; ++a)
            if (have[a] > 0 && have[a] < 3)
                count_first(&r->without[a], &r->first_without[a], c->line);
        for (std::size_t k = 0; k < 3; ++k)
            m->corners.push_back(mesh_corner{s->vertex[e[k]], uvs == 3 ? s->uv[e[k]] : no_attribute,
                                             normals == 3 ? s->normal[e[k]] : no_attribute});
        m->coloured.push_back(colours == 3 ? 1 : 0);
    }
}

// A face statement: rewritten when it has four or more corners that all
// name vertices read, else left to be copied with the lines around it. For
// a mesh, every face of three or more such corners gives its triangles.
void rewrite_face(face_context* c, const obj_statement* st, std::string_view text, std::size_t after_keyword)
{
    rewrite_scratch* s = c->s;
    s->entries.clear();
    std::size_t at = after_keyword;
    for (;;) {
        std::string_view entry = word_at(text, at, &at);
        if (entry.empty())
            break;
        s->entries.push_back(entry);
    }
    std::string why = check_entries(c);
    if (why.empty() && c->mesh) {
        why = face_attribute(c, 1, &s->uv);
        if (why.empty())
            why = face_attribute(c, 2, &s->normal);
    }
    if (!why.empty()) {
        add_problem(c->report, c->line, why + (c->mesh ? "; left out." : "; copied as it was."));
        return;
    }
    const int n = static_cast<int>(s->entries.size());
    if (s->entries.size() > static_cast<std::size_t>(n))
        return;
    if (c->mesh && n < 3) {
        count_first(&c->report->short_faces, &c->report->first_short, c->line);
        return;
    }
    if (n < (c->mesh ? 3 : 4))
        return;
    s->tri.clear();
    if (n == 3) {
        s->tri.assign({0, 1, 2});
    } else {
        if (s->judged.empty())
            s->seen.assign(s->poly.begin(), s->poly.end());
        const face_cut_result cut = cut_face_by_rule(c->rule, s->poly.data(),
                                                     s->judged.empty() ? nullptr : s->judged.data(), n, !c->only_cut,
                                                     &s->tri, &s->cut, c->stop);
        const int left = cut.left;
        rewrite_report* r = c->report;
        ++r->cut_faces;
        tell_verdict(r, c->rule, &cut, c->line);
        r->triangles += s->tri.size() / 3;
        count_flat(c);
        if (left > 0) {
            ++r->leftover_faces;
            r->leftover_corners += static_cast<unsigned long long>(left);
            if (r->leftover_lines.size() < lines_shown)
                r->leftover_lines.push_back(c->line);
        }
    }
    if (c->mesh) {
        add_mesh_triangles(c);
        return;
    }
    std::size_t keyword_start = after_keyword - 1;
    std::string_view indent = text.substr(0, keyword_start);
    std::string_view comment = st->text.substr(text.size());
    c->out->append(c->pending, st->begin);
    write_triangles(c, st, indent, comment);
    c->pending = st->end;
}

// What else a mesh takes from the text: the counts that entries count
// back from, where a group, object or material starts, and the lines and
// points it leaves out.
void take_mesh_statement(face_context* c, std::string_view keyword, std::string_view rest)
{
    mesh_piece* m = c->mesh;
    if (keyword == "vt") {
        ++c->uvs_so_far;
    } else if (keyword == "vn") {
        ++c->normals_so_far;
    } else if (keyword == "o" || keyword == "g" || keyword == "usemtl") {
        m->switches.push_back(mesh_switch{m->coloured.size(),
                                          keyword == "usemtl" ? mesh_switch_kind::material : mesh_switch_kind::node,
                                          std::string(trimmed(rest))});
    } else if (keyword == "l" || keyword == "p") {
        count_first(&c->report->not_faces, &c->report->first_not_face, c->line);
    }
}

}  // namespace

rewrite_report empty_report()
{
    return rewrite_report{0, 0, 0, 0, {}, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}};
}

void rewrite_chunk(const model_plan* plan, const text_chunk* chunk, const char* text, face_rule rule, bool only_cut,
                   std::string* out, rewrite_report* report, rewrite_scratch* scratch, const std::atomic<bool>* stop,
                   mesh_piece* mesh)
{
    *report = empty_report();
    face_context c{plan,    chunk->vertices_before, chunk->lines_before + 1, rule, only_cut, out, text, report,
                   scratch, stop, mesh, chunk->uvs_before, chunk->normals_before};
    if (mesh) {
        mesh->corners.clear();
        mesh->coloured.clear();
        mesh->switches.clear();
    }
    const char* p = text;
    const char* end = text + chunk->bytes;
    obj_statement st;
    while (next_statement(&p, end, false, &st, &scratch->joined)) {
        std::string_view body = without_comment(st.text);
        std::size_t at = 0;
        std::string_view keyword = word_at(body, 0, &at);
        // Every other statement is copied with its neighbours, in one go.
        if (keyword == "f")
            rewrite_face(&c, &st, body, at);
        else if (keyword == "v")
            ++c.vertices_so_far;
        else if (mesh)
            take_mesh_statement(&c, keyword, body.substr(at));
        c.line += st.lines;
    }
    if (!mesh)
        out->append(c.pending, end);
}

void add_report(rewrite_report* total, const rewrite_report* later)
{
    total->cut_faces += later->cut_faces;
    total->triangles += later->triangles;
    total->leftover_faces += later->leftover_faces;
    total->leftover_corners += later->leftover_corners;
    for (unsigned long long line : later->leftover_lines)
        if (total->leftover_lines.size() < lines_shown)
            total->leftover_lines.push_back(line);
    total->folded += later->folded;
    total->left_over += later->left_over;
    total->too_large += later->too_large;
    if (total->first_replaced == 0)
        total->first_replaced = later->first_replaced;
    add_with_first(&total->not_valid, &total->first_not_valid, later->not_valid, later->first_not_valid);
    add_with_first(&total->flat_triangles, &total->first_flat, later->flat_triangles, later->first_flat);
    add_with_first(&total->short_faces, &total->first_short, later->short_faces, later->first_short);
    add_with_first(&total->not_faces, &total->first_not_face, later->not_faces, later->first_not_face);
    for (int k = 0; k < 3; ++k)
        add_with_first(&total->without[k], &total->first_without[k], later->without[k], later->first_without[k]);
    total->problem_count += later->problem_count;
    for (const face_problem& p : later->problems)
        if (total->problems.size() < lines_shown)
            total->problems.push_back(p);
}
