/*
 * Formats corners as text once and records where each one starts, so that later writes can copy
 * bytes.
 */
#include "text/corner_text.h"

std::size_t write_corner(char* out, const Vector* v)
{
    char* p = out;
    for (float f : {v->x, v->y, v->z}) {
        p += write_float(p, f);
        *p++ = ' ';
    }
    return static_cast<std::size_t>(p - out);
}

void make_corner_table(corner_table* t, const std::vector<Vector>& corners)
{
    // Sized for the longest texts beforehand, so p stays valid throughout the loop.
    t->text.resize(corners.size() * corner_text_max + corner_block);
    t->start.assign(1, 0);
    char* p = t->text.data();
    for (const Vector& v : corners) {
        p += write_corner(p, &v);
        t->start.push_back(static_cast<std::size_t>(p - t->text.data()));
    }
}
