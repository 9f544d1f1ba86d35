#include "handover/polygon_list.h"

void note_polygon_file(polygon_list* list, int fd)
{
    list->file_known = file_identify(fd, &list->file);
}

bool list_stands_for_file(const polygon_list* list, int polygon_fd, int triangle_fd)
{
    // An empty file is read as fast as kept, and special files (which report
    // no size) may give other bytes when read than were written to them.
    if (!list || !list->usable || !list->file_known || !list->file.regular || list->file.size == 0)
        return false;
    file_identity in_id, out_id;
    if (!file_identify(polygon_fd, &in_id) || !file_identify(triangle_fd, &out_id))
        return false;
    return in_id.regular && same_file(&in_id, &list->file) && in_id.size == list->file.size &&
           !same_file(&out_id, &in_id);
}
