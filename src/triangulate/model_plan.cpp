#include "triangulate/model_plan.h"

#include "text/obj_statement.h"
#include "text/words.h"
#include "triangulate/obj_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

struct planning {
    model_plan* plan;
    std::size_t chunk_bytes;
    text_chunk open;   // the chunk being gathered
};

// Takes one statement, which follows lines lines of the text.
void take_statement(planning* g, const obj_statement* st, unsigned long long lines)
{
    model_plan* plan = g->plan;
    if (plan->line_end.empty() && !st->line_end.empty())
        plan->line_end = st->line_end;
    if (g->open.bytes >= g->chunk_bytes) {
        plan->chunks.push_back(g->open);
        g->open = text_chunk{0, plan->point.size(), lines};
    }
    g->open.bytes += static_cast<std::size_t>(st->end - st->begin);

    std::string_view text = without_comment(st->text);
    std::size_t at = 0;
    std::string_view keyword = word_at(text, 0, &at);
    if (keyword == "v") {
        std::string_view xyz[3];
        std::string_view which;
        float f[3];
        if (vertex_words(text.substr(at), xyz, f, &which)) {
            const bool same = reads_back_as_itself(xyz[0]) && reads_back_as_itself(xyz[1]) &&
                              reads_back_as_itself(xyz[2]);
            if (!same && plan->text_point.empty())
                plan->text_point = plan->point;
            if (!same || !plan->text_point.empty())
                plan->text_point.push_back(Vector{f[0], f[1], f[2]});
            plan->point.push_back(same ? Vector{f[0], f[1], f[2]} : read_back(f[0], f[1], f[2]));
        } else {
            plan->bad.push_back(plan->point.size());
            const float nan = std::numeric_limits<float>::quiet_NaN();
            plan->point.push_back(Vector{nan, nan, nan});
            if (!plan->text_point.empty())
                plan->text_point.push_back(Vector{nan, nan, nan});
        }
    } else if (keyword == "f") {
        ++plan->faces;
    }
}

}  // namespace

bool plan_model(model_plan* plan, model_source* src, std::size_t chunk_bytes)
{
    plan->point.clear();
    plan->text_point.clear();
    plan->bad.clear();
    plan->chunks.clear();
    plan->faces = 0;
    plan->line_end.clear();
    planning g{plan, chunk_bytes, text_chunk{0, 0, 0}};
    unsigned long long lines = 0;

    // A small model needs no large buffer (a fuzzer runs thousands); a
    // statement longer than the buffer makes it grow.
    std::size_t room = std::size_t{1} << 20;
    if (!src->kept && src->id.size + 1 < room)
        room = src->id.size + 1 < 4096 ? 4096 : static_cast<std::size_t>(src->id.size + 1);
    std::vector<char> buf(room);
    std::size_t begin = 0;
    std::size_t filled = 0;
    bool eof = false;
    std::string joined;
    for (;;) {
        const char* p = buf.data() + begin;
        const char* end = buf.data() + filled;
        obj_statement st;
        while (next_statement(&p, end, !eof, &st, &joined)) {
            take_statement(&g, &st, lines);
            lines += st.lines;
        }
        if (eof)
            break;
        begin = static_cast<std::size_t>(p - buf.data());
        std::memmove(buf.data(), buf.data() + begin, filled - begin);
        filled -= begin;
        begin = 0;
        // A statement longer than the buffer: room for more of it.
        if (filled == buf.size())
            buf.resize(buf.size() * 2);
        long long got = source_read(src, buf.data() + filled, buf.size() - filled);
        if (got < 0)
            return false;
        if (got == 0)
            eof = true;
        filled += static_cast<std::size_t>(got);
    }
    if (g.open.bytes > 0)
        plan->chunks.push_back(g.open);
    if (plan->line_end.empty())
        plan->line_end.push_back('\n');
    return true;
}

bool vertex_is_bad(const model_plan* plan, unsigned long long i)
{
    return std::binary_search(plan->bad.begin(), plan->bad.end(), i);
}
