#include "import/group_word.h"

#include "triangle/polygon_line.h"

std::string group_word(std::string_view name)
{
    std::string word(name);
    for (char& c : word) {
        unsigned char u = static_cast<unsigned char>(c);
        // Blanks and line breaks end a word; other control characters (a
        // Ctrl-Z ends a text file on Windows) have no place in a name line.
        if (u <= ' ' || u == 0x7f)
            c = '_';
    }
    if (is_polygon_line(word))
        word.insert(word.begin(), '_');
    return word;
}
