#pragma once

#include <string>

// The picture's file, written so that a picture already there stays as it
// was unless the new one is written whole. A plain file is replaced by a
// complete copy written beside it under another name and renamed over it
// (keeping its permission bits); a new file that cannot be written whole is
// removed; a device, pipe or link is written in place (its target is not
// the viewer's to move), as is a plain file in a folder where no other file
// may be made.

enum class picture_write {
    done,
    cannot_create,  // the file (or the copy beside it) cannot be made
    failed,         // a write, the close or the rename failed
};

picture_write write_picture_file(const std::string& name, const std::string& bytes);
