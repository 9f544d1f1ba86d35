#include "platform/temp_files.h"

#include "platform/files.h"
#include "platform/temp_list.h"
#include "text/own_name.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

std::mutex list_lock;
bool handlers_installed;  // under list_lock

// Set while a file is made and listed: a handler on another thread waits,
// so that the new file is removed too. (On the thread making it, the
// signals wait, blocked.) A handler sets removing before it looks at
// creating, and a maker sets creating before it looks at removing: so
// either the handler waits for the file, or the maker sees the handler and
// leaves the list alone. Both are words: an atomic byte is not lock-free on
// every processor (on riscv64 its exchange is a call into libatomic, which
// the commands do not link), and a signal handler may only use lock-free
// atomics.
std::atomic<int> creating{0};
std::atomic<int> removing{0};
static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler reads and sets these atomics");

// While the outputs are put in place, a handler on another thread leaves
// its signal in deferred for the release; it sets deferred before it looks
// at holding, and the release clears holding before it takes deferred, so
// that a signal is either taken or ends the process itself.
std::atomic<int> holding{0};
std::atomic<int> deferred{0};
sigset_t mask_before_hold;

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
    deferred.store(sig);
    if (holding.load() != 0)
        return;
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

// Makes a file of a new temporary name for target, and lists it: a new
// empty one (its descriptor returned), or with link, a second name for the
// target's file (0 returned). -1 when none can be made, errno saying why.
int make_listed(const std::string& target, std::string* name, bool link)
{
    std::lock_guard<std::mutex> held(list_lock);
    if (!handlers_installed) {
        install_handlers();
        handlers_installed = true;
    }
    sigset_t ending, old;
    fill_ending_set(&ending);
    ::pthread_sigmask(SIG_BLOCK, &ending, &old);
    creating.store(1);
    // A handler that has begun on another thread reads the list, which an
    // add may change: the process is ending, and this thread waits for it
    // without a change (its ending signals are blocked).
    if (removing.load() != 0) {
        creating.store(0);
        for (;;)
            ::pause();
    }
    int fd = -1;
    int why = 0;
    try {
        for (int tries = 0; fd < 0 && tries < 100; ++tries) {
            struct timespec now;
            ::clock_gettime(CLOCK_REALTIME, &now);
            const std::uint64_t process = static_cast<std::uint64_t>(::getpid());
            *name = temp_name(target, process,
                              temp_tag(process, static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                                                    static_cast<std::uint64_t>(now.tv_nsec)));
            if (link)
                fd = file_link(target.c_str(), name->c_str()) ? 0 : -1;
            else
                fd = file_create_new(name->c_str());
            why = errno;
            if (fd < 0 && why != EEXIST)
                break;
        }
        if (fd >= 0)
            temp_list_add(*name);
    } catch (...) {
        // No memory to list the file: it goes, and the signals come again.
        if (fd >= 0) {
            if (!link)
                ::close(fd);
            ::unlink(name->c_str());
        }
        creating.store(0);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    creating.store(0);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = why;
    return fd;
}

}  // namespace

int temp_file_create(const std::string& target, std::string* name)
{
    temp_files_remove_left(target);
    return make_listed(target, name, false);
}

bool temp_link_create(const std::string& target, std::string* name)
{
    return make_listed(target, name, true) == 0;
}

int temp_files_remove_left(const std::string& target)
{
    const std::size_t own = own_name_start(target);
    const std::string folder = target.substr(0, own);
    const std::string stem = temp_own_stem(target);
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return 0;
    const std::uint64_t self = static_cast<std::uint64_t>(::getpid());
    int removed = 0;
    try {
        while (const struct dirent* e = ::readdir(d)) {
            std::uint64_t process = 0;
            if (!temp_name_process(e->d_name, stem, &process) || process == self || process > 0x7fffffff)
                continue;
            // Gone only when the system says there is no such process: one
            // of another user's (EPERM) may still be writing.
            if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)
                continue;
            if (::unlink((folder + e->d_name).c_str()) == 0)
                ++removed;
        }
    } catch (...) {
        ::closedir(d);
        throw;
    }
    ::closedir(d);
    return removed;
}

void ending_signals_hold()
{
    sigset_t ending;
    fill_ending_set(&ending);
    ::pthread_sigmask(SIG_BLOCK, &ending, &mask_before_hold);
    holding.store(1);
}

void ending_signals_release()
{
    holding.store(0);
    const int sig = deferred.exchange(0);
    // One held on this thread comes as the mask is restored; one a handler
    // held on another thread, now.
    ::pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
    if (sig != 0)
        ::raise(sig);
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

void file_size_limit_fails_writes()
{
    // Ignored, the limit's signal turns into a write that fails with EFBIG.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
