#include "platform/temp_files.h"

#include "platform/temp_list.h"
#include "text/own_name.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

std::mutex list_lock;
bool handlers_installed;  // under list_lock

// Set while a file is made and listed: a handler on another thread waits,
// so that the new file is removed too. (On the thread making it, the
// signals wait, blocked.) removing is set once the first handler starts.
// Both are words: an atomic byte is not lock-free on every processor (on
// riscv64 its exchange is a call into libatomic, which the commands do not
// link), and a signal handler may only use lock-free atomics.
std::atomic<int> creating{0};
std::atomic<int> removing{0};
static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler reads and sets these atomics");

// A broken pipe (standard output closed early) and a file size limit end
// the process as well. Ignored, the file size limit makes the write fail
// instead, and that is reported.
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

void remove_listed()
{
    temp_cursor c = temp_list_start();
    while (const char* name = temp_list_next(&c))
        ::unlink(name);
}

extern "C" void on_ending_signal(int sig)
{
    // A second signal, on another thread, waits for the first to end the process.
    if (removing.exchange(1) != 0)
        for (;;)
            ::pause();
    while (creating.load() != 0) {
        struct timespec wait = {0, 1000000};
        ::nanosleep(&wait, nullptr);
    }
    remove_listed();
    // Blocked until this handler returns; then it ends the process.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void fill_ending_set(sigset_t* set)
{
    sigemptyset(set);
    for (int sig : ending_signals)
        sigaddset(set, sig);
}

void install_handlers()
{
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = on_ending_signal;
    fill_ending_set(&act.sa_mask);
    for (int sig : ending_signals) {
        struct sigaction old;
        // A signal ignored (nohup, a background job) or handled by the
        // program that started the process stays as it is.
        if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
            old.sa_handler == SIG_DFL)
            ::sigaction(sig, &act, nullptr);
    }
}

}  // namespace

int temp_file_create(const std::string& target, std::string* name)
{
    std::lock_guard<std::mutex> held(list_lock);
    if (!handlers_installed) {
        install_handlers();
        handlers_installed = true;
    }
    std::size_t own = own_name_start(target);
    // Room for the dot and the tag within a file name's 255 bytes.
    const std::string stem = target.substr(0, own) + "." + target.substr(own, 200) + ".";

    sigset_t ending, old;
    fill_ending_set(&ending);
    ::pthread_sigmask(SIG_BLOCK, &ending, &old);
    creating.store(1);
    int fd = -1;
    try {
        for (int tries = 0; fd < 0 && tries < 100; ++tries) {
            struct timespec now;
            ::clock_gettime(CLOCK_REALTIME, &now);
            *name = stem + temp_tag(static_cast<std::uint64_t>(::getpid()),
                                    static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                                        static_cast<std::uint64_t>(now.tv_nsec));
            fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd >= 0)
            temp_list_add(*name);
    } catch (...) {
        // No memory to list the file: it goes, and the signals come again.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name->c_str());
        }
        creating.store(0);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    creating.store(0);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return fd;
}

void temp_file_forget(const std::string& name)
{
    std::lock_guard<std::mutex> held(list_lock);
    temp_list_forget(name);
}

void temp_file_remove(const std::string& name)
{
    ::unlink(name.c_str());
    temp_file_forget(name);
}

void temp_files_remove_all()
{
    remove_listed();
}
