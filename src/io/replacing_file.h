#pragma once

#include <string>

// A file that is replaced only when whole. Its bytes go to a temporary file
// in the target's folder, which takes the target's place in one rename once
// they are all written; until then, and when the run fails or is cut short
// (temp_files.h), the target stays as it was. A symbolic link stays and the
// file it points to is replaced, with that file's permission bits. Written
// in place: only what cannot be renamed over (a device, a pipe,
// /dev/stdout). A plain file where no file can be made beside it is not
// written at all: written in place, a run that failed or was cut short
// would leave a fragment of it.
struct replacing_file {
    std::string name;    // the name given, for messages
    std::string target;  // the file replaced: the name given, links followed
    std::string temp;    // where the bytes go until placed; empty: in place
    bool existed = false;  // a file stood at the target when it was opened
};

// Opens name for writing: -1 when it cannot be written (a folder, a file
// the user may not write, a folder that does not exist or takes no new file:
// no free inode, no leave to write, no room for the temporary file's name),
// errno saying why; else the descriptor to write to.
int replacing_open(replacing_file* f, const char* name);

// The name the bytes stand under until placed.
const char* replacing_written_name(const replacing_file* f);

// Puts the written file, closed, in the target's place. False when it
// cannot; the temporary file is then removed and the target stays as it was.
bool replacing_place(replacing_file* f);

// Removes the temporary file: the target stays as it was. A device or pipe
// written in place keeps what was written.
void replacing_discard(replacing_file* f);

// Whether names a and b lead to one file, for outputs that must not be
// written over one another or over an input: the same file (through links
// of either kind), or, where neither exists yet, one own name in one folder.
bool same_target(const std::string& a, const std::string& b);
