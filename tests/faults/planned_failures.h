#pragma once

// Failures a healthy machine never gives, planned by a test: a read, a close,
// a rename, a new file, a link or a large block of memory that the platform
// layer refuses, an allocation that throws, a signal between two renames. The fault tests are linked with failing_platform.cpp in place
// of the product's platform files; it runs the product's own POSIX code and
// fails a call where the plan says. Nothing fails until a test plans it.

#include <atomic>

// Fails the n-th call from now, once; 0 fails none.
struct countdown {
    std::atomic<long> left;
};

struct planned_failures {
    countdown reads;        // file_read returns -1 (EIO)
    countdown closes;       // file_close reports an error (the file is closed)
    countdown pages;        // pages_alloc finds no memory
    countdown allocations;  // operator new throws std::bad_alloc
    countdown renames;      // file_rename fails (EXDEV): both names stay as they were
    countdown creates;      // file_create_new fails with create_error: no file is made
    countdown links;        // file_link fails (EPERM, as on a file system without links)
    // The n-th file_rename from now sends signal_at_rename to this process
    // first, as a signal from outside would come between two renames (to
    // any of its threads that does not block it).
    countdown rename_signals;
    std::atomic<int> create_error;
    std::atomic<int> signal_at_rename;
    // Allocations count on every thread when set, else only on the thread
    // that planned them (see plan_allocation_failure).
    std::atomic<bool> allocations_on_every_thread;
};

extern planned_failures planned;

// True for the one call the countdown has come down to.
bool failure_due(countdown* c);

// The n-th allocation from now fails: on any thread, or only on this one.
void plan_allocation_failure(long n, bool every_thread);

// Whether the allocation planned to fail has failed (the countdown ran out).
bool allocation_failure_spent();

// Nothing more fails.
void plan_no_failures();
