#include "handover/polygon_file.h"

void note_written_file(written_file* w, int fd)
{
    w->known = file_identify(fd, &w->id);
}

bool memory_stands_for_file(const written_file* w, int polygon_fd, int triangle_fd)
{
    // An empty file is read as fast as kept, and special files (which report
    // no size) may give other bytes when read than were written to them.
    if (!w || !w->known || !w->id.regular || w->id.size == 0)
        return false;
    file_identity in_id, out_id;
    if (!file_identify(polygon_fd, &in_id) || !file_identify(triangle_fd, &out_id))
        return false;
    return in_id.regular && same_file(&in_id, &w->id) && in_id.size == w->id.size &&
           !same_file(&out_id, &in_id);
}
