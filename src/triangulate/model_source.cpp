/*
 * Hands out a model's bytes twice, each time from the start, through the same read call. The first
 * reading takes them from the descriptor and, for anything but a plain file, also copies them into
 * fixed-size blocks; the second reads a plain file through a fresh descriptor, or gives out those
 * blocks. The order of calls is open, read, rewind, read, close. Once a read has set a fault,
 * later reads return -1 without touching the file.
 */
#include "triangulate/model_source.h"

#include <cstring>

source_test_seam source_seam{kept_model_limit, longest_statement, nullptr};

namespace {

constexpr std::size_t kept_block = std::size_t{1} << 20;

// Keeps the bytes just read for the second reading.
void keep(model_source* s, const char* p, std::size_t n)
{
    while (n > 0) {
        if (s->blocks.empty() || s->blocks.back().size() == kept_block) {
            s->blocks.emplace_back();
            s->blocks.back().reserve(kept_block);
        }
        std::vector<char>& b = s->blocks.back();
        std::size_t take = kept_block - b.size();
        if (take > n)
            take = n;
        b.insert(b.end(), p, p + take);
        p += take;
        n -= take;
    }
}

// The second reading of kept bytes.
std::size_t give_kept(model_source* s, char* buf, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        // The count of bytes given is the only cursor: with blocks of 1 MiB, 1048580 bytes given
        // means block 1, offset 4. This holds because keep fills a block whole before it starts
        // the next.
        const std::size_t k = static_cast<std::size_t>(s->given / kept_block);
        if (k >= s->blocks.size())
            break;
        const std::vector<char>& b = s->blocks[k];
        const std::size_t at = static_cast<std::size_t>(s->given % kept_block);
        if (at >= b.size())
            break;
        std::size_t take = b.size() - at;
        if (take > n - done)
            take = n - done;
        std::memcpy(buf + done, b.data() + at, take);
        done += take;
        s->given += take;
    }
    return done;
}

}  // namespace

bool source_open(model_source* s, const std::string& name)
{
    s->name = name;
    s->fd = file_open_read(name.c_str(), &s->id);
    s->kept = s->fd >= 0 && !s->id.regular;
    s->blocks.clear();
    s->given = 0;
    s->second = false;
    s->fault = source_fault::none;
    return s->fd >= 0;
}

long long source_read(model_source* s, char* buf, std::size_t n)
{
    if (s->fault != source_fault::none)
        return -1;
    if (s->kept && s->second)
        return static_cast<long long>(give_kept(s, buf, n));
    long long got = file_read(s->fd, buf, n);
    if (got < 0) {
        s->fault = source_fault::reading;
        return -1;
    }
    s->given += static_cast<unsigned long long>(got);
    // A plain file that gives more than its size grew while it was read;
    // the reading stops there rather than follow a file that keeps growing.
    if (!s->kept && !s->second && s->given > s->id.size) {
        s->fault = source_fault::changed;
        return -1;
    }
    if (s->kept) {
        // Tested before the bytes are kept, so the blocks never hold more than the limit.
        if (s->given > source_seam.kept_limit) {
            s->fault = source_fault::too_large;
            return -1;
        }
        keep(s, buf, static_cast<std::size_t>(got));
    }
    return got;
}

bool source_rewind(model_source* s)
{
    s->second = true;
    s->given = 0;
    if (s->kept)
        return true;
    file_close(s->fd);
    file_identity again;
    // When this open fails, fd is negative, so source_close does not close the old descriptor a
    // second time.
    s->fd = file_open_read(s->name.c_str(), &again);
    if (s->fd < 0)
        return false;
    // The size must match too, as the same file may have grown or shrunk since the first open.
    if (!same_file(&again, &s->id) || again.size != s->id.size)
        return false;
    if (source_seam.second_opened)
        source_seam.second_opened(s->name.c_str());
    return true;
}

void source_close(model_source* s)
{
    if (s->fd >= 0)
        file_close(s->fd);
    s->fd = -1;
}
