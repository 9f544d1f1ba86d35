#pragma once

#include "platform/files.h"

#include <cstddef>
#include <string>
#include <vector>

// The model read twice, from its start each time: a plain file is opened
// again; anything else (a pipe, a terminal) can be read only once, so its
// bytes are kept from the first reading, in blocks of a fixed size so that
// no block is ever copied to grow.

// The most a model that is not a plain file may hold in memory: a pipe or
// a device that never ends (/dev/urandom, a program that writes forever)
// then stops the run instead of filling memory.
constexpr unsigned long long kept_model_limit = 4ull << 30;
// The longest statement (its continued lines together) a model may hold:
// the first reading's buffer grows to it at most, and a chunk of the second
// holds a statement whole. About a face of half a million corners.
constexpr std::size_t longest_statement = std::size_t{16} << 20;

// Why a reading stopped.
enum class source_fault {
    none,
    reading,    // the system refused a read (last_file_error() says why)
    changed,    // a plain file gave more than its size
    too_large,  // a model not a plain file went past the kept limit
};

struct model_source {
    std::string name;
    int fd;
    file_identity id;
    bool kept;                             // not a plain file: the bytes are in blocks
    std::vector<std::vector<char>> blocks;  // each of kept_block bytes, the last one filling
    unsigned long long given;              // bytes handed out by this reading
    bool second;                           // the second reading
    source_fault fault;
};

// What tests may change, to reach the limits and a change between the
// readings with small files; every run of the commands keeps the defaults.
struct source_test_seam {
    unsigned long long kept_limit;
    std::size_t statement_limit;
    // Called once the second reading has opened a plain file and found it
    // the same file of the same size, before its first byte is read.
    void (*second_opened)(const char* name);
};
extern source_test_seam source_seam;

// Opens the model; false when it cannot be read (the system's reason is
// then in last_file_error()).
bool source_open(model_source* s, const std::string& name);
// Up to n bytes: the number read, 0 at the end, -1 when the reading
// stopped (s->fault says why).
long long source_read(model_source* s, char* buf, std::size_t n);
// Starts the second reading; false when the file cannot be opened again or
// is no longer the one first read.
bool source_rewind(model_source* s);
void source_close(model_source* s);
