#pragma once

#include <string>

// A file that is replaced only when whole. Its bytes go to a temporary file
// in the target's folder, which takes the target's place in one rename once
// they are all written; until then, and when the run fails or is cut short
// (temp_files.h), the target stays as it was. A symbolic link stays and the
// file it points to is replaced, with that file's permission bits. Written
// in place, as any file used to be: what is not a plain file (a device, a
// pipe, /dev/stdout), and a file in a folder where no new file can be made.
struct replacing_file {
    std::string target;  // the file replaced: the name given, links followed
    std::string temp;    // where the bytes go until placed; empty: in place
    bool existed = false;  // a file stood at the target when it was opened
    bool made_in_place = false;  // written in place, and made by the opening
};

// Opens name for writing where creating it would have: -1 when it cannot be
// written (a folder, a file the user may not write, a folder that does not
// exist or takes no new file), else the descriptor to write to.
int replacing_open(replacing_file* f, const char* name);

// The name the bytes stand under until placed.
const char* replacing_written_name(const replacing_file* f);

// Puts the written file, closed, in the target's place. False when it
// cannot; the temporary file is then removed and the target stays as it was.
bool replacing_place(replacing_file* f);

// Removes the temporary file: the target stays as it was. A file written in
// place keeps what was written, unless the opening made it.
void replacing_discard(replacing_file* f);

// Whether names a and b lead to one file, for outputs that must not be
// written over one another or over an input: the same file (through links
// of either kind), or, where neither exists yet, one own name in one folder.
bool same_target(const std::string& a, const std::string& b);
