#pragma once

#include <string>

// The temporary files an output is written to before it takes its target's
// place. The process keeps a list of them, so that an interrupt (Ctrl-C, a
// hangup, a termination request; Ctrl-C and Ctrl-Break on Windows) or a
// broken pipe removes them before the process ends by it, as it would have
// ended: a run cut short leaves the earlier files, and nothing else. Signals
// the process was started with ignored stay ignored.

// Creates a new, empty file for writing in the folder of target (the part
// before its own name), under a name of its own that starts with a dot and
// target's own name, and lists it. *name receives its name. Returns the
// descriptor, or -1 when no file can be made there.
int temp_file_create(const std::string& target, std::string* name);

// Takes a file off the list once it has been renamed.
void temp_file_forget(const std::string& name);
// Removes the file and takes it off the list.
void temp_file_remove(const std::string& name);

// Removes every listed file: what an interrupt does, for an entry whose run
// ends in an unforeseen way. Only calls that are safe in a signal handler.
void temp_files_remove_all();

// For a command: a write past a file size limit (ulimit -f) fails, and the
// failure is told as any failed write is, instead of the system ending the
// process without a word. A library leaves its caller's choice alone.
void file_size_limit_fails_writes();
