/*
 * Keeps the names of temporary files in a chain of fixed blocks that a signal handler can walk
 * without a lock or an allocation. An add takes the first entry not live, fills in its text and
 * marks it live last. Forgetting only clears the mark, so a handler already holding that name can
 * still use it, and a walk skips the entry.
 */
#include "platform/temp_list.h"

#include <cstring>

namespace {

temp_block first_block;

std::uint64_t mixed(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

void temp_list_add(const std::string& name)
{
    // The first entry free: never used, or forgotten.
    temp_entry* e = nullptr;
    temp_block* b = &first_block;
    for (;;) {
        for (temp_entry& at : b->entry)
            if (!at.live.load()) {
                e = &at;
                break;
            }
        if (e)
            break;
        // With 32 entries live, the 33rd name needs a second block, zeroed before it is linked so
        // that a walk finds nothing live in it.
        if (!b->next.load())
            b->next.store(new temp_block{});
        b = b->next.load();
    }
    const std::size_t size = name.size() + 1;
    char* text = const_cast<char*>(e->name.load());
    if (!text || e->room < size) {
        // Allocated before the entry changes: if new throws, the entry keeps its old buffer and
        // room and stays not live.
        char* bigger = new char[size];
        e->name.store(bigger);
        delete[] text;
        text = bigger;
        e->room = size;
    }
    std::memcpy(text, name.c_str(), size);
    e->live.store(true);
}

void temp_list_forget(const std::string& name)
{
    for (temp_block* b = &first_block; b; b = b->next.load())
        for (temp_entry& e : b->entry) {
            const char* listed = e.name.load();
            if (listed && e.live.load() && name == listed)
                e.live.store(false);
        }
}

std::size_t temp_list_capacity()
{
    std::size_t n = 0;
    for (const temp_block* b = &first_block; b; b = b->next.load())
        n += temp_block_entries;
    return n;
}

temp_cursor temp_list_start()
{
    return temp_cursor{&first_block, 0};
}

const char* temp_list_next(temp_cursor* c)
{
    while (c->block) {
        while (c->at < temp_block_entries) {
            const temp_entry& e = c->block->entry[c->at++];
            const char* name = e.name.load();
            if (name && e.live.load())
                return name;
        }
        c->block = c->block->next.load();
        c->at = 0;
    }
    return nullptr;
}

std::string temp_tag(std::uint64_t process, std::uint64_t clock)
{
    // A plain counter, so calls must not overlap: both makers of temporary files hold their list
    // lock here.
    static std::uint64_t count = 0;
    std::uint64_t x = mixed(process ^ mixed(++count) ^ mixed(clock));
    const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    // The lowest digit comes first: an x of 37 gives "bbaaaa".
    for (int i = 0; i < 6; ++i, x /= 36)
        tag += letters[x % 36];
    return tag;
}
