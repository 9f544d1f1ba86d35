#pragma once

#include <string>

// The picture's file, replaced only when whole (io/replacing_file.h): a
// picture already there stays as it was unless the new one is written
// whole, and a new one that cannot be is not left behind. The name "-" is
// standard output, written as it goes.

enum class picture_write {
    done,
    cannot_create,  // the file cannot be made or written
    failed,         // a write, the close or the rename failed
};

picture_write write_picture_file(const std::string& name, const std::string& bytes);
