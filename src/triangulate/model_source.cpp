/*
 * Hands out a model's bytes twice: source_open, reads up to the end, source_rewind, the same reads
 * again, then source_close. What cannot be opened again is replayed from the bytes gathered in the
 * first round, so that round has to reach the end.
 */
#include "triangulate/model_source.h"

#include <cstring>

bool source_open(model_source* s, const std::string& name)
{
    s->name = name;
    s->fd = file_open_read(name.c_str(), &s->id);
    s->kept = s->fd >= 0 && !s->id.regular;
    s->text.clear();
    s->at = 0;
    s->second = false;
    return s->fd >= 0;
}

long long source_read(model_source* s, char* buf, std::size_t n)
{
    if (s->kept && s->second) {
        std::size_t left = s->text.size() - s->at;
        if (n > left)
            n = left;
        std::memcpy(buf, s->text.data() + s->at, n);
        s->at += n;
        return static_cast<long long>(n);
    }
    long long got = file_read(s->fd, buf, n);
    if (got > 0 && s->kept)
        s->text.insert(s->text.end(), buf, buf + got);
    return got;
}

bool source_rewind(model_source* s)
{
    s->second = true;
    if (s->kept) {
        s->at = 0;
        return true;
    }
    file_close(s->fd);
    file_identity again;
    s->fd = file_open_read(s->name.c_str(), &again);
    if (s->fd < 0)
        return false;
    // The size is compared as well, because a file can grow or shrink and still be the same file.
    return same_file(&again, &s->id) && again.size == s->id.size;
}

void source_close(model_source* s)
{
    if (s->fd >= 0)
        file_close(s->fd);
    s->fd = -1;
}
