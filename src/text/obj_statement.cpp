/*
 * Takes OBJ statements apart as views into the caller's text, with no state kept between calls.
 * before_backslash counts on continues having returned true, since only then is the last backslash
 * known to have nothing but white space after it. Face entries go through entry_vertex, which
 * entry_attribute reuses for its fields; coordinates go through read_float, as does the round trip
 * in read_back.
 */
#include "text/obj_statement.h"

#include "text/float_text.h"
#include "text/words.h"

#include <climits>
#include <cstring>

std::string_view without_comment(std::string_view line)
{
    // Most lines have no "#": one library search each.
    const char* p = line.data();
    const char* end = p + line.size();
    // In "g part#2 # x" the first "#" follows a letter, so the search resumes after it; the second
    // follows a blank and cuts the line.
    while (const void* found = std::memchr(p, '#', static_cast<std::size_t>(end - p))) {
        const char* hash = static_cast<const char*>(found);
        if (hash == line.data() || is_blank_space(hash[-1]))
            return line.substr(0, static_cast<std::size_t>(hash - line.data()));
        p = hash + 1;
    }
    return line;
}

bool continues(std::string_view line)
{
    std::size_t end = line.size();
    while (end > 0 && is_blank_space(line[end - 1]))
        --end;
    return end > 0 && line[end - 1] == '\\';
}

std::string_view before_backslash(std::string_view line)
{
    return line.substr(0, line.rfind('\\'));
}

bool entry_vertex(std::string_view entry, long long vertices_so_far, long long* index)
{
    std::size_t slash = entry.find('/');
    std::string_view number = entry.substr(0, slash);
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        negative = number[i++] == '-';
    if (i == number.size())
        return false;
    // Once value passes INT_MAX it stops growing, so it cannot overflow, yet later characters must
    // still be digits.
    long long value = 0;
    for (; i < number.size(); ++i) {
        char c = number[i];
        if (c < '0' || c > '9')
            return false;
        // Past INT_MAX a number is out of range however it goes on.
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
    }
    if (value == 0 || value > INT_MAX)
        return false;
    *index = negative ? vertices_so_far - value : value - 1;
    // With 8 vertices so far, "-8" gives 0 and "-9" gives -1, which fails with *index already
    // overwritten.
    return *index >= 0;
}

entry_field entry_attribute(std::string_view entry, int field, long long so_far, long long* index)
{
    std::size_t start = 0;
    for (int k = 0; k < field; ++k) {
        start = entry.find('/', start);
        if (start == std::string_view::npos)
            return entry_field::none;
        ++start;
    }
    // In "5//7" field 1 is empty and field 2 is "7". With no further slash the count is huge, and
    // substr stops at the entry's end.
    std::string_view number = entry.substr(start, entry.find('/', start) - start);
    if (number.empty())
        return entry_field::none;
    // The same number syntax as a vertex's.
    return entry_vertex(number, so_far, index) ? entry_field::named : entry_field::wrong;
}

bool vertex_words(std::string_view rest, std::string_view xyz[3], float value[3], std::string_view* which)
{
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        std::string_view w = word_at(rest, at, &at);
        xyz[k] = w;
        // "1.5x" is read only up to the x, so the lengths differ and it fails; coordinates before
        // it are already stored.
        if (w.empty() || read_float(w.data(), w.data() + w.size(), &value[k]) != w.size()) {
            *which = w;
            return false;
        }
    }
    return true;
}

bool reads_back_as_itself(std::string_view word)
{
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        ++i;
    std::size_t digits = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < word.size() && word[i] == '.') {
        ++i;
        std::size_t decimals = 0;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
            ++i;
            ++decimals;
        }
        if (decimals > 6)
            return false;
        digits += decimals;
    }
    // "1e5" stops at the e and "." has no digit, so both give false.
    return digits > 0 && i == word.size();
}

std::string shown_word(std::string_view word)
{
    std::string s(word.substr(0, 40));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
            c = '?';
    if (word.size() > 40)
        s += "...";
    return s;
}

Vector read_back(float x, float y, float z)
{
    Vector v{x, y, z};
    char text[float_text_max];
    for (float* f : {&v.x, &v.y, &v.z}) {
        std::size_t n = write_float(text, *f);
        // write_float adds no terminator, so n bounds the read.
        read_float(text, text + n, f);
    }
    return v;
}
