#pragma once

// Prints the message (a format with one %s, given name) on standard output
// and ends the process with status 1, flushing and closing its streams.
[[noreturn]] void fatal(const char* format, const char* name);
