#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The list of temporary files that temp_files_posix.cpp and
// temp_files_windows.cpp keep for their interrupt handlers. A handler reads
// it on any thread while the others go on, so an entry is written whole
// before it counts, and forgetting one only marks it. An entry forgotten is
// taken again by a later add, its name's room with it, so that a program
// that writes files without end keeps a list as long as the most files it
// had at once. An add changes names, so it runs only while no handler
// reads the list: the callers see to that (a handler says so before it
// reads, and an add made once one has said so waits for the process to
// end). Adding and forgetting are for one thread at a time.

struct temp_entry {
    std::atomic<const char*> name;
    std::atomic<bool> live;
    std::size_t room;  // bytes the name's buffer holds; only adds use it
};

constexpr std::size_t temp_block_entries = 32;

struct temp_block {
    temp_entry entry[temp_block_entries];
    std::atomic<temp_block*> next;
};

void temp_list_add(const std::string& name);
void temp_list_forget(const std::string& name);

// How many entries the list has room for, in use or not.
std::size_t temp_list_capacity();

// Walks the names listed, from temp_list_start: nullptr at the end. Safe
// in a signal handler.
struct temp_cursor {
    const temp_block* block;
    std::size_t at;
};
temp_cursor temp_list_start();
const char* temp_list_next(temp_cursor* c);

// A file name's tag that no other run is likely to pick: six letters or
// digits from the process number, a count and the clock.
std::string temp_tag(std::uint64_t process, std::uint64_t clock);

// The names of the files written aside for a target: its folder, a dot, its
// own name (up to 200 bytes, to leave room within a file name's 255), a dot,
// the number of the process that made it, a dot and a tag of six letters or
// digits: "out/.cube.raw.4711.k3x9q0".
std::string temp_name(const std::string& target, std::uint64_t process, const std::string& tag);
// The own name that every such name of the target's starts with: ".cube.raw.".
std::string temp_own_stem(const std::string& target);
// Whether own (a name in the target's folder, without the folder) is one of
// those names exactly, and the number of the process that made it.
bool temp_name_process(const std::string& own, const std::string& stem, std::uint64_t* process);
