#include "platform/replace.h"

#include <fcntl.h>
#include <io.h>

#include "platform/windows_api.h"

bool follow_links(const std::string& name, std::string* target)
{
    *target = name;
    DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // A symbolic link (or junction): the system names the file it ends at.
    HANDLE h = ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    char path[MAX_PATH * 4];
    DWORD n = ::GetFinalPathNameByHandleA(h, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    if (n > 0 && n < sizeof path)
        *target = std::string(path, n);
    return true;
}

bool file_writable(const char* name)
{
    // Through the runtime, so that a refusal leaves its reason in errno.
    int fd = ::_open(name, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return false;
    ::_close(fd);
    return true;
}

void file_copy_access(int, const char*)
{
    // The one permission bit Windows has, read-only, is not set on a file
    // that could be written; rights come from the folder, as for any new file.
}

void file_start_writeback(int)
{
    // Windows writes a renamed file's data when it chooses.
}

bool same_own_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
