/*
 * Copies text into XML one character at a time, escaping markup characters and putting U+FFFD
 * where a byte starts no acceptable character.
 */
#include "view/xml_text.h"

#include <cstdint>

namespace {

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD
const char ellipsis[] = "\xE2\x80\xA6";     // U+2026

// The length of the well-formed UTF-8 sequence at p of a character XML 1.0
// allows, or 0 when there is none. Overlong forms, surrogates, values past
// U+10FFFF and U+FFFE and U+FFFF are refused.
std::size_t xml_char_length(const unsigned char* p, std::size_t left)
{
    unsigned char c = p[0];
    // Control characters, tab and line breaks among them, give 0 and so end up as U+FFFD.
    if (c < 0x80)
        return c >= 0x20 ? 1 : 0;
    std::size_t n;
    std::uint32_t value;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte values need no range check below.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        value = c & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (left < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)))
        return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return 0;
    return n;
}

}  // namespace

bool append_xml_text(std::string* out, std::string_view text, std::size_t max_chars)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < size) {
        // Tested only while input remains, so text of exactly max_chars characters gets no
        // ellipsis. An escape such as "&amp;" counts as one character.
        if (chars == max_chars) {
            out->append(ellipsis);
            return true;
        }
        ++chars;
        std::size_t n = xml_char_length(p + i, size - i);
        if (n == 0) {
            out->append(replacement);
            // Moves on by a single byte to find the next good start: a trailing E2 80 becomes two
            // replacements, each counted.
            ++i;
            continue;
        }
        switch (p[i]) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        case '\'': out->append("&apos;"); break;
        default: out->append(text.data() + i, n);
        }
        i += n;
    }
    return false;
}
