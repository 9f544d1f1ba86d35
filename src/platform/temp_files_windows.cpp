#include "platform/temp_files.h"

#include "platform/files.h"
#include "platform/temp_list.h"
#include "text/own_name.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <mutex>

#include "platform/windows_api.h"

namespace {

std::mutex list_lock;
bool handler_installed;  // under list_lock

// Set while a file is made and listed: the console's control handler, on
// a thread of its own, waits so that the new file is removed too. The
// handler sets removing before it looks at creating, and a maker sets
// creating before it looks at removing: so either the handler waits for the
// file, or the maker sees the handler and leaves the list alone.
std::atomic<bool> creating{false};
std::atomic<bool> removing{false};
// While the outputs are put in place the handler waits, and the process
// ends once they are all placed or all as they were.
std::atomic<bool> holding{false};

void remove_listed()
{
    temp_cursor c = temp_list_start();
    // A file still open for writing goes once the process ends: it was
    // opened to allow that.
    while (const char* name = temp_list_next(&c))
        ::DeleteFileA(name);
}

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        while (holding.load())
            ::Sleep(1);
        removing.store(true);
        while (creating.load())
            ::Sleep(1);
        remove_listed();
        break;
    default:
        break;
    }
    // Not handled here: the system's own handler ends the process, as it
    // would have.
    return FALSE;
}

}  // namespace

namespace {

// A new empty file of a new temporary name for target (its descriptor), or
// with link a second name for the target's file (0), listed; -1 when none
// can be made, errno saying why.
int make_listed(const std::string& target, std::string* name, bool link)
{
    std::lock_guard<std::mutex> held(list_lock);
    if (!handler_installed) {
        ::SetConsoleCtrlHandler(on_console_event, TRUE);
        handler_installed = true;
    }
    creating.store(true);
    // The handler has begun and reads the list, which an add may change:
    // the process is ending, and this thread waits for it without a change.
    if (removing.load()) {
        creating.store(false);
        for (;;)
            ::Sleep(INFINITE);
    }
    int fd = -1;
    int why = 0;
    try {
        for (int tries = 0; fd < 0 && tries < 100; ++tries) {
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            const std::uint64_t process = ::GetCurrentProcessId();
            *name = temp_name(target, process, temp_tag(process, static_cast<std::uint64_t>(now.QuadPart)));
            if (link) {
                fd = file_link(target.c_str(), name->c_str()) ? 0 : -1;
                why = errno;
                if (fd < 0 && why != EEXIST)
                    break;
                continue;
            }
            // Shared for deletion, so that the control handler can remove it
            // while it is open.
            HANDLE h = ::CreateFileA(name->c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                DWORD error = ::GetLastError();
                if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                    continue;
                why = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                      : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                      : error == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG
                                                             : EACCES;
                break;
            }
            fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
            if (fd < 0) {
                why = errno;
                ::CloseHandle(h);
                ::DeleteFileA(name->c_str());
                break;
            }
        }
        if (fd >= 0)
            temp_list_add(*name);
    } catch (...) {
        // No memory to list the file: it goes.
        if (fd >= 0) {
            if (!link)
                ::_close(fd);
            ::DeleteFileA(name->c_str());
        }
        creating.store(false);
        throw;
    }
    creating.store(false);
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
    const std::string folder = target.substr(0, own_name_start(target));
    const std::string stem = temp_own_stem(target);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + stem + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    const std::uint64_t self = ::GetCurrentProcessId();
    int removed = 0;
    try {
        do {
            std::uint64_t process = 0;
            if (!temp_name_process(found.cFileName, stem, &process) || process == self || process > 0xffffffffu)
                continue;
            // Gone only when the system knows no such process: one it will not
            // open for this user, or one still running, may be writing.
            HANDLE p = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
            if (p) {
                DWORD code = 0;
                const bool running = !::GetExitCodeProcess(p, &code) || code == STILL_ACTIVE;
                ::CloseHandle(p);
                if (running)
                    continue;
            } else if (::GetLastError() != ERROR_INVALID_PARAMETER) {
                continue;
            }
            if (::DeleteFileA((folder + found.cFileName).c_str()))
                ++removed;
        } while (::FindNextFileA(find, &found));
    } catch (...) {
        ::FindClose(find);
        throw;
    }
    ::FindClose(find);
    return removed;
}

void ending_signals_hold()
{
    holding.store(true);
}

void ending_signals_release()
{
    holding.store(false);
}

void temp_file_forget(const std::string& name)
{
    std::lock_guard<std::mutex> held(list_lock);
    temp_list_forget(name);
}

void temp_file_remove(const std::string& name)
{
    ::DeleteFileA(name.c_str());
    temp_file_forget(name);
}

void temp_files_remove_all()
{
    remove_listed();
}

void file_size_limit_fails_writes()
{
    // Windows has no such limit: a write that fails is told already.
}
