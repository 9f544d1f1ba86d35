#include "triangulate/obj_text.h"

#include "text/line_split.h"
#include "text/obj_statement.h"

namespace {

// The line at p: its text, and where its end and the next line start.
// False when, with more text to come, the line may not be whole yet.
bool take_line(const char* p, const char* end, bool more_to_come, std::string_view* text,
               const char** stop, const char** next)
{
    *stop = find_line_end(p, end);
    if (more_to_come && (*stop == end || (*stop + 1 == end && **stop == '\r')))
        return false;
    *next = after_line_end(*stop, end);
    *text = line_text(p, *stop);
    return true;
}

}  // namespace

bool next_statement(const char** pos, const char* end, bool more_to_come, obj_statement* st,
                    std::string* joined)
{
    const char* p = *pos;
    if (p == end)
        return false;
    std::string_view text;
    const char* stop;
    const char* next;
    if (!take_line(p, end, more_to_come, &text, &stop, &next))
        return false;
    st->begin = p;
    st->lines = 1;
    if (!continues(text)) {
        st->text = text;
    } else if (next == end) {
        // The text ends in a backslash: the line goes on into nothing.
        if (more_to_come)
            return false;
        st->text = before_backslash(text);
    } else {
        joined->assign(before_backslash(text));
        bool more = true;
        while (more && next != end) {
            if (!take_line(next, end, more_to_come, &text, &stop, &next))
                return false;
            ++st->lines;
            more = continues(text);
            joined->push_back(' ');
            joined->append(more ? before_backslash(text) : text);
        }
        if (more && more_to_come)
            return false;
        st->text = *joined;
    }
    st->end = next;
    st->line_end = std::string_view(stop, static_cast<std::size_t>(next - stop));
    *pos = next;
    return true;
}
