#include "platform/replace.h"

#include "text/own_name.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool under_proc(const std::string& name)
{
    return name.compare(0, 6, "/proc/") == 0;
}

}  // namespace

bool follow_links(const std::string& name, std::string* target)
{
    std::string at = name;
    // As many links as the system itself follows; past that, opening the
    // name fails as it would have.
    for (int hops = 0; hops < 40; ++hops) {
        if (under_proc(at))
            return false;
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char link[PATH_MAX];
        ssize_t n = ::readlink(at.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link)
            break;
        std::string to(link, static_cast<std::size_t>(n));
        at = to[0] == '/' ? to : at.substr(0, own_name_start(at)) + to;
    }
    *target = at;
    return true;
}

bool file_writable(const char* name)
{
    // Opened without O_TRUNC, and closed: nothing changes.
    int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void file_copy_access(int fd, const char* name)
{
    struct stat old;
    if (::stat(name, &old) != 0)
        return;
    struct stat now;
    // A user keeps the group where they belong to it; only root can give
    // the file another's owner. Otherwise the new file is the user's.
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner: a change of owner clears the set-user-ID bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

void file_start_writeback(int fd)
{
#ifdef __linux__
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool same_own_name(const std::string& a, const std::string& b)
{
    return a == b;
}
