#include "triangulate/model_plan.h"

#include "text/float_text.h"
#include "text/obj_statement.h"
#include "text/words.h"
#include "triangulate/obj_text.h"
#include "triangulate/text_hash.h"
#include "text/text_kind.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

void vertex_push(vertex_table* t, Vector v)
{
    if (t->count % vertex_block == 0) {
        t->blocks.emplace_back();
        t->blocks.back().reserve(vertex_block);
    }
    t->blocks.back().push_back(v);
    ++t->count;
}

void copy_table(vertex_table* to, const vertex_table* from)
{
    *to = *from;
    to->blocks.back().reserve(vertex_block);  // a copy holds only what it needs
}

// Up to n numbers of the words in rest, each read whole; the rest of
// value[0, n) is NaN. How many words were read so.
int numbers(std::string_view rest, float* value, int n)
{
    std::size_t at = 0;
    int read = 0;
    for (int k = 0; k < n; ++k)
        value[k] = std::numeric_limits<float>::quiet_NaN();
    for (; read < n; ++read) {
        std::string_view w = word_at(rest, at, &at);
        if (w.empty() || read_float(w.data(), w.data() + w.size(), &value[read]) != w.size()) {
            value[read] = std::numeric_limits<float>::quiet_NaN();
            break;
        }
    }
    return read;
}

// A vertex line's colour: its fourth to sixth numbers, as the readers that
// take colours read them, from after_xyz, the text after the three read
// (the vertex itself was pushed already); a vertex not read has none.
void take_colour(model_plan* plan, bool read, std::string_view after_xyz)
{
    float f[3];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const bool has = read && numbers(after_xyz, f, 3) == 3;
    if (!has && plan->colour.count == 0)
        return;
    while (plan->colour.count + 1 < plan->point.count)
        vertex_push(&plan->colour, Vector{nan, nan, nan});
    vertex_push(&plan->colour, has ? Vector{f[0], f[1], f[2]} : Vector{nan, nan, nan});
}

void take_library(model_plan* plan, std::string_view rest)
{
    std::size_t at = 0;
    for (;;) {
        std::string_view w = word_at(rest, at, &at);
        if (w.empty())
            return;
        std::string name(w);
        if (std::find(plan->material_libraries.begin(), plan->material_libraries.end(), name) ==
            plan->material_libraries.end())
            plan->material_libraries.push_back(std::move(name));
    }
}

void take_attributes(model_plan* plan, std::string_view keyword, std::string_view rest)
{
    float f[3];
    if (keyword == "vt") {
        // "vt u", "vt u v" and "vt u v w": a missing v is 0.
        const int n = numbers(rest, f, 2);
        list_push(&plan->uv, uv_pair{f[0], n == 1 ? 0.0f : f[1]});
    } else if (keyword == "vn") {
        numbers(rest, f, 3);
        vertex_push(&plan->normal, Vector{f[0], f[1], f[2]});
    } else if (keyword == "mtllib") {
        take_library(plan, rest);
    }
}

struct planning {
    model_plan* plan;
    std::size_t chunk_bytes;
    text_chunk open;     // the chunk being gathered
    text_hash sum;       // of the open chunk's bytes up to hashed
    const char* hashed;  // in the buffer: the bytes before it are in sum
};

// The open chunk's bytes up to p, which lies in the buffer.
void hash_up_to(planning* g, const char* p)
{
    hash_add(&g->sum, g->hashed, static_cast<std::size_t>(p - g->hashed));
    g->hashed = p;
}

// Takes one statement, which follows lines lines of the text.
void take_statement(planning* g, const obj_statement* st, unsigned long long lines)
{
    model_plan* plan = g->plan;
    if (plan->line_end.empty() && !st->line_end.empty())
        plan->line_end = st->line_end;
    if (g->open.bytes >= g->chunk_bytes) {
        hash_up_to(g, st->begin);
        g->open.sum = hash_sum(&g->sum);
        plan->chunks.push_back(g->open);
        g->open = text_chunk{0, plan->point.count, lines, 0, plan->uv.count, plan->normal.count};
        hash_start(&g->sum);
    }
    g->open.bytes += static_cast<std::size_t>(st->end - st->begin);

    std::string_view text = without_comment(st->text);
    std::size_t at = 0;
    std::string_view keyword = word_at(text, 0, &at);
    if (keyword == "v") {
        std::string_view xyz[3];
        std::string_view which;
        float f[3];
        const bool read = vertex_words(text.substr(at), xyz, f, &which);
        if (read) {
            const bool same = reads_back_as_itself(xyz[0]) && reads_back_as_itself(xyz[1]) &&
                              reads_back_as_itself(xyz[2]);
            if (!same && plan->text_point.count == 0 && plan->point.count > 0)
                copy_table(&plan->text_point, &plan->point);
            if (!same || plan->text_point.count > 0)
                vertex_push(&plan->text_point, Vector{f[0], f[1], f[2]});
            vertex_push(&plan->point, same ? Vector{f[0], f[1], f[2]} : read_back(f[0], f[1], f[2]));
        } else {
            plan->bad.push_back(plan->point.count);
            const float nan = std::numeric_limits<float>::quiet_NaN();
            vertex_push(&plan->point, Vector{nan, nan, nan});
            if (plan->text_point.count > 0)
                vertex_push(&plan->text_point, Vector{nan, nan, nan});
        }
        if (plan->attributes)
            take_colour(plan, read,
                        read ? text.substr(static_cast<std::size_t>(xyz[2].data() + xyz[2].size() - text.data()))
                             : std::string_view());
    } else if (keyword == "f") {
        ++plan->faces;
    }
    if (plan->attributes)
        take_attributes(plan, keyword, text.substr(at));
}

plan_fault fault_of(const model_source* src)
{
    return src->fault == source_fault::changed     ? plan_fault::changed
           : src->fault == source_fault::too_large ? plan_fault::too_large
                                                   : plan_fault::reading;
}

}  // namespace

plan_fault plan_model(model_plan* plan, model_source* src, std::size_t chunk_bytes, bool attributes)
{
    plan->attributes = attributes;
    plan->uv = block_list<uv_pair>{};
    plan->normal = vertex_table{};
    plan->colour = vertex_table{};
    plan->material_libraries.clear();
    plan->point = vertex_table{};
    plan->text_point = vertex_table{};
    plan->bad.clear();
    plan->chunks.clear();
    plan->faces = 0;
    plan->line_end.clear();
    plan->long_line = 0;
    planning g{plan, chunk_bytes, text_chunk{0, 0, 0, 0, 0, 0}, text_hash{}, nullptr};
    hash_start(&g.sum);
    unsigned long long lines = 0;

    // A small model needs no large buffer (a fuzzer runs thousands); a
    // statement longer than the buffer makes it grow, up to the longest
    // statement a model may hold.
    const std::size_t longest = source_seam.statement_limit;
    std::size_t room = std::size_t{1} << 20;
    if (!src->kept && src->id.size + 1 < room)
        room = src->id.size + 1 < text_check_bytes ? text_check_bytes : static_cast<std::size_t>(src->id.size + 1);
    std::vector<char> buf(room);
    std::size_t filled = 0;
    bool eof = false;
    // The first bytes, to see whether the model is a text at all.
    while (!eof && filled < text_check_bytes) {
        long long got = source_read(src, buf.data() + filled, buf.size() - filled);
        if (got < 0)
            return fault_of(src);
        eof = got == 0;
        filled += static_cast<std::size_t>(got);
    }
    if (!looks_like_text(buf.data(), filled))
        return plan_fault::not_text;

    std::string joined;
    g.hashed = buf.data();
    for (;;) {
        const char* p = buf.data();
        const char* end = buf.data() + filled;
        obj_statement st;
        while (next_statement(&p, end, !eof, &st, &joined)) {
            take_statement(&g, &st, lines);
            lines += st.lines;
        }
        hash_up_to(&g, p);
        if (eof)
            break;
        const std::size_t begin = static_cast<std::size_t>(p - buf.data());
        std::memmove(buf.data(), buf.data() + begin, filled - begin);
        filled -= begin;
        // A statement as long as the buffer: room for more of it, up to the
        // longest a model may hold.
        if (filled == buf.size()) {
            if (buf.size() >= longest) {
                plan->long_line = lines + 1;
                return plan_fault::long_statement;
            }
            buf.resize(std::min(buf.size() * 2, longest));
        }
        g.hashed = buf.data();
        long long got = source_read(src, buf.data() + filled, buf.size() - filled);
        if (got < 0)
            return fault_of(src);
        if (got == 0)
            eof = true;
        filled += static_cast<std::size_t>(got);
    }
    if (g.open.bytes > 0) {
        g.open.sum = hash_sum(&g.sum);
        plan->chunks.push_back(g.open);
    }
    if (plan->line_end.empty())
        plan->line_end.push_back('\n');
    return plan_fault::none;
}

bool vertex_is_bad(const model_plan* plan, unsigned long long i)
{
    return std::binary_search(plan->bad.begin(), plan->bad.end(), i);
}
