/*
 * Passes the first word, then reads x, y and z in turn, each from where the previous number's text
 * ended.
 */
#include "convert/vertex_line.h"

#include "text/float_text.h"
#include "text/words.h"

void read_vertex_line(Vector* vertex, std::string_view line)
{
    std::size_t i = 0;
    word_at(line, 0, &i);
    const char* p = line.data() + i;
    const char* end = line.data() + line.size();
    float* target[3] = {&vertex->x, &vertex->y, &vertex->z};
    for (float* t : target) {
        std::size_t used = read_float(p, end, t);
        if (used == 0)
            return;
        p += used;
    }
}
