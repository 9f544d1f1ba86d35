/*
 * Keeps a list of file names that can be walked without a lock or an allocation, as a signal
 * handler needs, and builds and parses the temporary names put on it. Entries sit in chained
 * blocks that are never freed; adding marks an entry live only after its text is complete, and
 * forgetting just clears that mark. Adding and forgetting take no lock themselves, so callers must
 * serialise them.
 */
#include "platform/temp_list.h"

#include "text/own_name.h"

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
        if (!b->next.load())
            b->next.store(new temp_block{});
        b = b->next.load();
    }
    const std::size_t size = name.size() + 1;
    char* text = const_cast<char*>(e->name.load());
    if (!text || e->room < size) {
        // Allocated and stored before the old text is deleted: the entry never points at freed
        // memory, and a failed allocation leaves it unchanged.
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
            // The text buffer stays with the entry, for a later add to reuse.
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
            // The cursor moves on before the test, so the next call resumes after the name
            // returned.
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
    // Not atomic, so calls must not overlap; it varies the tag even when the clock has not
    // advanced.
    static std::uint64_t count = 0;
    std::uint64_t x = mixed(process ^ mixed(++count) ^ mixed(clock));
    const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (int i = 0; i < 6; ++i, x /= 36)
        tag += letters[x % 36];
    return tag;
}

std::string temp_own_stem(const std::string& target)
{
    std::string stem = ".";
    // Cut at 200 bytes to leave room for the number and tag; targets alike that far share a stem.
    stem.append(target, own_name_start(target), 200);
    stem += '.';
    return stem;
}

std::string temp_name(const std::string& target, std::uint64_t process, const std::string& tag)
{
    return target.substr(0, own_name_start(target)) + temp_own_stem(target) + std::to_string(process) + "." + tag;
}

bool temp_name_process(const std::string& own, const std::string& stem, std::uint64_t* process)
{
    if (own.size() < stem.size() + 8 || own.compare(0, stem.size(), stem) != 0)
        return false;
    // What remains after a dot and six tag characters: for ".a.4321.k3x9ab" with stem ".a.", 14 -
    // 3 - 7 = 4 digits.
    const std::size_t digits = own.size() - stem.size() - 7;
    // Nineteen digits cannot overflow 64 bits; refusing a leading zero also rules out process 0.
    if (digits > 19 || own[stem.size()] == '0' || own[stem.size() + digits] != '.')
        return false;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = own[stem.size() + i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    for (std::size_t i = own.size() - 6; i < own.size(); ++i) {
        const char c = own[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    *process = n;
    return true;
}
