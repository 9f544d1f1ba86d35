#include "platform/temp_files.h"

#include "platform/temp_list.h"
#include "text/own_name.h"

#include <atomic>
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

int temp_file_create(const std::string& target, std::string* name)
{
    std::lock_guard<std::mutex> held(list_lock);
    if (!handler_installed) {
        ::SetConsoleCtrlHandler(on_console_event, TRUE);
        handler_installed = true;
    }
    std::size_t own = own_name_start(target);
    const std::string stem = target.substr(0, own) + "." + target.substr(own, 200) + ".";

    creating.store(true);
    // The handler has begun and reads the list, which an add may change:
    // the process is ending, and this thread waits for it without a change.
    if (removing.load()) {
        creating.store(false);
        for (;;)
            ::Sleep(INFINITE);
    }
    int fd = -1;
    try {
        for (int tries = 0; fd < 0 && tries < 100; ++tries) {
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            *name = stem + temp_tag(::GetCurrentProcessId(), static_cast<std::uint64_t>(now.QuadPart));
            // Shared for deletion, so that the control handler can remove it
            // while it is open.
            HANDLE h = ::CreateFileA(name->c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                DWORD error = ::GetLastError();
                if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                    continue;
                break;
            }
            fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
            if (fd < 0) {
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
            ::_close(fd);
            ::DeleteFileA(name->c_str());
        }
        creating.store(false);
        throw;
    }
    creating.store(false);
    return fd;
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
