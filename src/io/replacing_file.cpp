#include "io/replacing_file.h"

#include "platform/files.h"
#include "platform/replace.h"
#include "platform/temp_files.h"
#include "text/own_name.h"

int replacing_open(replacing_file* f, const char* name)
{
    f->name = name;
    f->target = name;
    f->temp.clear();
    f->existed = false;
    // A descriptor's name is written in place, whatever it leads to.
    if (!follow_links(name, &f->target))
        return file_create(name);
    file_identity id;
    if (path_identify(f->target.c_str(), &id)) {
        f->existed = true;
        // A folder fails here as it always did.
        if (!id.regular)
            return file_create(name);
        // A file the user may not write is refused, though the folder may
        // take a new one: replacing it would write it all the same.
        if (!file_writable(f->target.c_str()))
            return -1;
    }
    int fd = temp_file_create(f->target, &f->temp);
    if (fd < 0) {
        // No new file can be made beside the target (no free inode, a
        // folder that may not be written, a name too long): the run fails
        // with that reason, in errno, and the target stays as it was.
        f->temp.clear();
        return -1;
    }
    if (f->existed)
        file_copy_access(fd, f->target.c_str());
    return fd;
}

const char* replacing_written_name(const replacing_file* f)
{
    return f->temp.empty() ? f->target.c_str() : f->temp.c_str();
}

bool replacing_place(replacing_file* f)
{
    if (f->temp.empty())
        return true;
    bool placed = file_rename(f->temp.c_str(), f->target.c_str());
    if (placed)
        temp_file_forget(f->temp);
    else
        temp_file_remove(f->temp);
    f->temp.clear();
    return placed;
}

void replacing_discard(replacing_file* f)
{
    if (!f->temp.empty())
        temp_file_remove(f->temp);
    f->temp.clear();
}

bool same_target(const std::string& a, const std::string& b)
{
    std::string ta, tb;
    if (!follow_links(a, &ta))
        ta = a;
    if (!follow_links(b, &tb))
        tb = b;
    file_identity ia, ib;
    bool a_is = path_identify(ta.c_str(), &ia);
    bool b_is = path_identify(tb.c_str(), &ib);
    if (a_is || b_is)
        return a_is && b_is && same_file(&ia, &ib);
    std::size_t sa = own_name_start(ta), sb = own_name_start(tb);
    std::string folder_a = sa > 0 ? ta.substr(0, sa) : ".";
    std::string folder_b = sb > 0 ? tb.substr(0, sb) : ".";
    return path_identify(folder_a.c_str(), &ia) && path_identify(folder_b.c_str(), &ib) &&
           same_file(&ia, &ib) && same_own_name(ta.substr(sa), tb.substr(sb));
}
