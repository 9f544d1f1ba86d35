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
// target's own name and holds this process's number (temp_list.h), and
// lists it. *name receives its name. Returns the descriptor, or -1 when no
// file can be made there, errno saying why. The files of the same pattern
// left there for the same target by processes that no longer exist (ended
// by SIGKILL, a crash or a power loss) are removed first.
int temp_file_create(const std::string& target, std::string* name);

// A second name for the file target, of the same pattern, listed as a
// temporary file: what the target was, kept while the outputs of a run are
// put in place. False when the file system makes no such link.
bool temp_link_create(const std::string& target, std::string* name);

// Removes the temporary files left for target by processes that no longer
// exist; the number removed. Only names of the exact pattern, never one of
// a process that may still run (its number in use, or not this system's to
// ask about).
int temp_files_remove_left(const std::string& target);

// Holds the ending signals back while the outputs of a run are put in
// place, on every thread: one that comes meanwhile takes effect on release,
// once the files are all placed or all as they were. Not nested.
void ending_signals_hold();
void ending_signals_release();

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
