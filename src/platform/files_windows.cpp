#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/windows_api.h"

// The C runtime's descriptors, always in binary mode: its text mode would
// turn LF into CR LF on its own and end a read at a Ctrl-Z, rules the
// readers and writers apply themselves so that they can be tested anywhere.

int file_create(const char* name)
{
    return ::_open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
}

std::string last_file_error()
{
    // The runtime's calls leave the system's reason in errno, mapped to the
    // same numbers and words as on other systems ("No such file or
    // directory", "Permission denied"), so a message reads alike everywhere.
    char text[256];
    if (::strerror_s(text, sizeof text, errno) != 0)
        return "unknown error";
    return text;
}

long long file_read(int fd, char* buf, std::size_t n)
{
    // The runtime counts in unsigned int.
    unsigned int ask = n > INT_MAX ? INT_MAX : static_cast<unsigned int>(n);
    return ::_read(fd, buf, ask);
}

bool file_write(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        unsigned int ask = n > INT_MAX ? INT_MAX : static_cast<unsigned int>(n);
        int put = ::_write(fd, p, ask);
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool file_close(int fd)
{
    return ::_close(fd) == 0;
}

namespace {

bool identity_of(HANDLE h, file_identity* id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    id->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  ::GetFileType(h) == FILE_TYPE_DISK;
    id->device = info.dwVolumeSerialNumber;
    id->number = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id->size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace

int file_open_read(const char* name, file_identity* id)
{
    // Open to its removal meanwhile: an interrupt removes the polygon file
    // written aside while the triangle stage reads it.
    HANDLE h = ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return -1;
    }
    struct _stat64 st;
    bool stated = ::_fstat64(fd, &st) == 0;
    if (!stated || (st.st_mode & _S_IFMT) == _S_IFDIR) {
        int why = stated ? EISDIR : errno;
        ::_close(fd);
        errno = why;
        return -1;
    }
    // A pipe or device has no identity, but can be read.
    if (!file_identify(fd, id))
        *id = file_identity{false, 0, 0, static_cast<unsigned long long>(st.st_size)};
    return fd;
}

bool file_rename(const char* from, const char* to)
{
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool file_remove(const char* name)
{
    return ::DeleteFileA(name) != 0;
}

int file_create_new(const char* name)
{
    return ::_open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool file_link(const char* from, const char* to)
{
    if (::CreateHardLinkA(to, from, nullptr))
        return true;
    errno = ::GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
    return false;
}

int file_lock_take(const char* name)
{
    HANDLE h = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EACCES;
        return -1;
    }
    OVERLAPPED all{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &all)) {
        ::CloseHandle(h);
        errno = EACCES;
        return -1;
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(h);
    return fd;
}

void file_lock_release(int lock, const char*)
{
    // The file stays: another run may hold it open, waiting, and Windows
    // removes no file that is open without leave to.
    if (lock >= 0)
        ::_close(lock);
}

bool file_identify(int fd, file_identity* id)
{
    // The runtime's fstat gives no file number; the system's handle does.
    // Pipes and consoles have none, and so no identity.
    HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && identity_of(h, id);
}

bool path_identify(const char* name, file_identity* id)
{
    // Asking for no access at all still opens a file that others hold open
    // for writing, or that may not be read.
    HANDLE h = ::CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = identity_of(h, id);
    ::CloseHandle(h);
    return ok;
}

bool stdout_is_terminal()
{
    return ::_isatty(::_fileno(stdout)) != 0;
}

int stdout_descriptor_for_bytes()
{
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    return ::_fileno(stdout);
}

std::FILE* file_open_discard()
{
    return std::fopen("NUL", "w");
}
