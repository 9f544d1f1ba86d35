#include "io/output.h"

#include "platform/files.h"
#include "platform/replace.h"
#include "platform/temp_files.h"
#include "text/own_name.h"

#include <cerrno>

namespace {

constexpr std::size_t buffer_size = 1 << 20;

void output_init(output* o, int fd, std::string* sink, bool crlf)
{
    o->fd = fd;
    o->sink = sink;
    o->buf.assign(buffer_size, 0);
    o->len = 0;
    o->crlf = crlf;
    o->failed = false;
    o->grow = false;
    o->borrowed = false;
}

void write_out(output* o, const char* p, std::size_t n)
{
    if (o->fd < 0) {
        if (o->sink)
            o->sink->append(p, n);
        return;
    }
    if (!o->failed && !file_write(o->fd, p, n))
        o->failed = true;
}

// The buffer with every LF written as CR LF. The text written never holds
// a CR of its own: the readers end a line at every CR.
void write_crlf(output* o)
{
    o->wide.resize(2 * o->len);
    char* q = o->wide.data();
    for (std::size_t i = 0; i < o->len; ++i) {
        char c = o->buf[i];
        if (c == '\n')
            *q++ = '\r';
        *q++ = c;
    }
    write_out(o, o->wide.data(), static_cast<std::size_t>(q - o->wide.data()));
}

}  // namespace

bool output_open(output* o, const char* name, bool crlf)
{
    // The buffer first: when there is no memory for it, no file is made.
    output_init(o, -1, nullptr, crlf);
    o->fd = replacing_open(&o->file, name);
    if (o->fd < 0) {
        const int why = errno;
        o->buf.clear();
        o->buf.shrink_to_fit();
        errno = why;
        return false;
    }
    return true;
}

void output_to_descriptor(output* o, int fd)
{
    o->file = replacing_file{};
    output_init(o, fd, nullptr, false);
    o->borrowed = true;
}

void output_to_memory(output* o, std::string* sink, bool crlf)
{
    o->file = replacing_file{};
    output_init(o, -1, sink, crlf);
}

void output_to_buffer(output* o)
{
    o->fd = -1;
    o->sink = nullptr;
    if (o->buf.empty())
        o->buf.resize(1 << 16);
    o->len = 0;
    o->crlf = false;
    o->failed = false;
    o->grow = true;
    o->borrowed = false;
}

void output_write_block(output* o, const char* p, std::size_t n)
{
    // A large block goes straight to the file, past the buffer; line ends
    // to widen, or a small block, go through it in buffer-sized steps, so
    // that the buffer never grows for them.
    if (!o->crlf && !o->grow && n >= o->buf.size() / 2) {
        output_flush(o);
        write_out(o, p, n);
        return;
    }
    while (n > 0) {
        std::size_t step = n < o->buf.size() ? n : o->buf.size();
        output_write(o, p, step);
        p += step;
        n -= step;
    }
}

void output_flush(output* o)
{
    if (o->grow)
        return;  // the buffer is the text itself
    if (o->crlf)
        write_crlf(o);
    else
        write_out(o, o->buf.data(), o->len);
    o->len = 0;
}

bool output_close_aside(output* o)
{
    output_flush(o);
    // Renamed over a file, the new file's data is written out first on some
    // file systems (ext4, so that a power loss leaves the old file or the
    // new one): started now, that overlaps the work still to do instead of
    // holding up the rename.
    if (o->fd >= 0 && o->file.existed && !o->file.temp.empty())
        file_start_writeback(o->fd);
    if (o->fd >= 0 && !o->borrowed && !file_close(o->fd))
        o->failed = true;
    o->fd = -1;
    o->buf.clear();
    o->buf.shrink_to_fit();
    o->wide.clear();
    o->wide.shrink_to_fit();
    return !o->failed;
}

const char* output_written_name(const output* o)
{
    return replacing_written_name(&o->file);
}

bool output_place(output* o)
{
    return replacing_place(&o->file);
}

void output_discard(output* o)
{
    if (o->fd >= 0 && !o->borrowed)
        file_close(o->fd);
    o->fd = -1;
    o->len = 0;
    replacing_discard(&o->file);
}

bool output_close(output* o)
{
    if (output_close_aside(o) && output_place(o))
        return true;
    replacing_discard(&o->file);
    return false;
}

bool output_lock_take(output_lock* l, const std::string& beside)
{
    const std::size_t own = own_name_start(beside);
    l->name = beside.substr(0, own) + "." + beside.substr(own, 200) + ".lock";
    l->fd = file_lock_take(l->name.c_str());
    return l->fd >= 0;
}

void output_lock_release(output_lock* l)
{
    file_lock_release(l->fd, l->name.c_str());
    l->fd = -1;
}

namespace {

// A copy of the file under a temporary name beside it, with its permission
// bits, for a file system without hard links.
bool copy_aside(const std::string& target, std::string* name)
{
    std::vector<char> buf(1 << 16);
    file_identity id;
    const int in = file_open_read(target.c_str(), &id);
    if (in < 0)
        return false;
    int out = -1;
    try {
        out = temp_file_create(target, name);
    } catch (...) {
        file_close(in);
        throw;
    }
    if (out < 0) {
        const int why = errno;
        file_close(in);
        errno = why;
        return false;
    }
    file_copy_access(out, target.c_str());
    bool ok = true;
    for (;;) {
        const long long got = file_read(in, buf.data(), buf.size());
        if (got == 0)
            break;
        if (got < 0 || !file_write(out, buf.data(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    const int why = errno;
    file_close(in);
    if (!file_close(out))
        ok = false;
    if (!ok) {
        temp_file_remove(*name);
        name->clear();
        errno = why;
    }
    return ok;
}

// The earlier file of a target, kept under a second name until the outputs
// are all placed: a hard link, or a copy where links fail. True with no
// name when there is no earlier file.
bool keep_earlier(const std::string& target, std::string* kept)
{
    kept->clear();
    file_identity id;
    if (!path_identify(target.c_str(), &id) || !id.regular)
        return true;
    return temp_link_create(target, kept) || copy_aside(target, kept);
}

std::string listed(const std::vector<std::string>& names)
{
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

// What became of each output while they were put in place.
enum class placing : unsigned char {
    waiting,        // still aside: discarded when the set is not placed
    placed,         // renamed over its target
    in_place,       // written where it is (a device, a pipe)
    put_back,       // renamed, then its earlier file renamed back
    removed_again,  // renamed where there was no earlier file, then removed
    not_put_back,   // renamed, and its earlier file could not be renamed back
    not_removed,    // renamed where there was none, and could not be removed
};

// Renames every output over its target, keeping each earlier file first;
// at the first that fails, the ones renamed are put back. No allocation
// once the earlier files are kept, so that nothing thrown can stop it half
// way. Returns the index of the output that failed, n when none did, with
// *why (an errno) saying why, and *keeping whether it was the keeping of
// an earlier file that failed.
std::size_t rename_all(output* const* outs, std::size_t n, std::vector<std::string>* kept,
                       std::vector<placing>* state, int* why, bool* keeping)
{
    // The last output's earlier file needs no copy: nothing that could fail
    // comes after its rename.
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (!outs[k]->file.temp.empty() && !keep_earlier(outs[k]->file.target, &(*kept)[k])) {
            *why = errno;
            *keeping = true;
            return k;
        }
    std::size_t at = n;
    for (std::size_t k = 0; k < n; ++k) {
        replacing_file* f = &outs[k]->file;
        if (f->temp.empty()) {
            (*state)[k] = placing::in_place;
            continue;
        }
        if (!file_rename(f->temp.c_str(), f->target.c_str())) {
            *why = errno;
            at = k;
            break;
        }
        temp_file_forget(f->temp);
        f->temp.clear();
        (*state)[k] = placing::placed;
    }
    for (std::size_t k = 0; k < at && at < n; ++k) {
        if ((*state)[k] != placing::placed)
            continue;
        const char* target = outs[k]->file.target.c_str();
        if ((*kept)[k].empty())
            (*state)[k] = file_remove(target) ? placing::removed_again : placing::not_removed;
        else if (file_rename((*kept)[k].c_str(), target)) {
            temp_file_forget((*kept)[k]);
            (*state)[k] = placing::put_back;
        } else {
            // Kept where it is, for the user to put back.
            temp_file_forget((*kept)[k]);
            (*state)[k] = placing::not_put_back;
        }
    }
    return at;
}

std::string names_with(output* const* outs, const std::vector<placing>& state, placing which)
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < state.size(); ++k)
        if (state[k] == which)
            names.push_back(outs[k]->file.name);
    return listed(names);
}

}  // namespace

bool output_place_all(output* const* outs, std::size_t n, bool lock,
                      const std::vector<std::string>* remove, placing_result* r)
{
    *r = placing_result{};
    std::vector<std::string> kept;
    std::vector<placing> state;
    try {
        kept.resize(n);
        state.assign(n, placing::waiting);
    } catch (...) {
        // No memory to start: the set stays aside, and goes.
        for (std::size_t k = 0; k < n; ++k)
            output_discard(outs[k]);
        throw;
    }
    // Beside a file that is renamed over: a device or a pipe needs none.
    const char* lock_beside = nullptr;
    for (std::size_t k = 0; k < n && lock && !lock_beside; ++k)
        if (!outs[k]->file.temp.empty())
            lock_beside = outs[k]->file.target.c_str();
    output_lock held;
    bool locked = false;
    try {
        locked = !lock_beside || output_lock_take(&held, lock_beside);
    } catch (...) {
        for (std::size_t k = 0; k < n; ++k)
            output_discard(outs[k]);
        throw;
    }
    if (!locked) {
        const int why = errno;
        for (std::size_t k = 0; k < n; ++k)
            output_discard(outs[k]);
        errno = why;
        r->failed = outs[0]->file.name;
        r->reason = "its lock file " + held.name + " cannot be made: " + last_file_error();
        return false;
    }
    ending_signals_hold();
    int why = 0;
    bool keeping = false;
    std::size_t at = n;
    try {
        at = rename_all(outs, n, &kept, &state, &why, &keeping);
        if (at == n && remove)
            for (const std::string& name : *remove) {
                if (file_remove(name.c_str()))
                    r->removed.push_back(name);
                else
                    r->not_removed.push_back(name + ": " + last_file_error());
            }
    } catch (...) {
        // No memory to keep an earlier file: nothing was renamed.
        for (std::size_t k = 0; k < n; ++k) {
            if (state[k] == placing::waiting)
                output_discard(outs[k]);
            if (!kept[k].empty())
                temp_file_remove(kept[k]);
        }
        if (lock_beside)
            output_lock_release(&held);
        ending_signals_release();
        throw;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!kept[k].empty() && state[k] != placing::put_back && state[k] != placing::not_put_back)
            temp_file_remove(kept[k]);
        if (state[k] == placing::waiting)
            output_discard(outs[k]);
    }
    // The lock first: a signal held may end the process on release.
    if (lock_beside)
        output_lock_release(&held);
    ending_signals_release();
    if (at == n)
        return true;
    r->failed = outs[at]->file.name;
    errno = why;
    r->reason = keeping ? "no copy of its earlier file can be kept beside it: " + last_file_error() : last_file_error();
    const std::string put_back = names_with(outs, state, placing::put_back);
    const std::string removed = names_with(outs, state, placing::removed_again);
    const std::string not_removed = names_with(outs, state, placing::not_removed);
    if (!put_back.empty())
        r->note += "Put back as before: " + put_back + ". ";
    if (!removed.empty())
        r->note += "Removed again, as there was none before: " + removed + ". ";
    if (!not_removed.empty())
        r->note += "Could not remove the new " + not_removed + ". ";
    for (std::size_t k = 0; k < n; ++k)
        if (state[k] == placing::not_put_back)
            r->note += "Could not put back the earlier " + outs[k]->file.name + ": it is kept as " + kept[k] + ". ";
    if (!r->note.empty())
        r->note.pop_back();
    return false;
}
