#include "view/picture_file.h"

#include "platform/files.h"

#include <string>

namespace {

// Writes the bytes and closes: false when either fails.
bool write_and_close(int fd, const std::string& bytes)
{
    bool written = file_write(fd, bytes.data(), bytes.size());
    return file_close(fd) && written;
}

// A name beside the picture that no file has: the picture's own name with
// "~" and a number.
int create_copy_beside(const std::string& name, std::string* copy)
{
    for (int k = 0; k < 100; ++k) {
        *copy = name + "~" + std::to_string(k);
        int fd = file_create_beside(copy->c_str(), name.c_str());
        if (fd >= 0)
            return fd;
        file_identity id;
        if (!path_identify(copy->c_str(), &id))
            return -1;  // not taken by a file: it cannot be made here
    }
    return -1;
}

}  // namespace

picture_write write_picture_file(const std::string& name, const std::string& bytes)
{
    if (path_is_plain_file(name.c_str())) {
        std::string copy;
        int fd = create_copy_beside(name, &copy);
        // A folder where no new file may be made: the picture is written in
        // place, as a device is.
        if (fd >= 0) {
            if (!write_and_close(fd, bytes) || !file_rename(copy.c_str(), name.c_str())) {
                file_remove(copy.c_str());
                return picture_write::failed;
            }
            return picture_write::done;
        }
    }
    file_identity id;
    const bool existed = path_identify(name.c_str(), &id);
    int fd = file_create(name.c_str());
    if (fd < 0)
        return picture_write::cannot_create;
    if (!write_and_close(fd, bytes)) {
        // A cut picture would pass for a whole one.
        if (!existed)
            file_remove(name.c_str());
        return picture_write::failed;
    }
    return picture_write::done;
}
