#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A standard OBJ file's text as statements, with every byte kept: a
// statement is one line, or several where each but the last ends in a
// backslash. Lines end as the other readers end them (LF, CR LF or a lone
// CR), and a line's text stops at a NUL byte.
struct obj_statement {
    const char* begin;          // its first byte
    const char* end;            // past its last line end
    std::string_view line_end;  // the last line's own end: "\n", "\r\n", "\r" or none
    std::string_view text;      // the lines' text joined as they are read
    unsigned long long lines;   // how many lines it takes
};

// The next statement of the text [*pos, end), *pos moved past it; its
// joined text may live in *joined. With more_to_come, a statement that may
// go on past end (its last line has no end yet, or ends in a CR that may be
// the first half of CR LF) is left for the next call, with more text: false
// then, and false when no text is left.
bool next_statement(const char** pos, const char* end, bool more_to_come, obj_statement* st,
                    std::string* joined);
