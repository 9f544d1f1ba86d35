#pragma once

#include "platform/files.h"
#include "text/dos_text.h"
#include "text/text_kind.h"

#include <vector>

// Whether a file given as text is text at all, by the rule zobrix-triangulate
// applies to its model (text_kind.h). zobrix-import and zobrix-view read
// their files line by line and cut a line at a NUL byte, so a compressed,
// UTF-16 or other binary file would otherwise pass as a text of odd lines
// with nothing to say why.
//
// The start is read through a second opening beside the reader's, and only
// of a plain file: the bytes of a pipe or a device can be read once, by the
// reader, so such a file counts as text here (the reader's line bound stops
// one that never ends). True also when the file cannot be read: the reader
// tells why.
inline bool file_starts_as_text(const char* name, bool dos_text)
{
    file_identity id;
    if (!path_identify(name, &id) || !id.regular)
        return true;
    int fd = file_open_read(name, &id);
    if (fd < 0)
        return true;
    std::vector<char> start(text_check_bytes);
    std::size_t got = 0;
    while (got < start.size()) {
        long long n = file_read(fd, start.data() + got, start.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    file_close(fd);
    return looks_like_text(start.data(), text_length(start.data(), got, dos_text));
}
