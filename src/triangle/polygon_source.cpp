/*
 * Turns either a chunk's entries or a file's lines into one stream of items, one item a call. A
 * source is first set up for one road, and next_item then chooses by whether chunk is null. Names,
 * counts and corner texts are borrowed from the chunk, the vertex table, the current line or the
 * item's own buffers, so an item has to be used up before the same item is filled again.
 */
#include "triangle/polygon_source.h"

#include "text/decimal_text.h"
#include "text/words.h"

#include <charconv>

namespace {

bool next_from_chunk(polygon_source* s, polygon_item* item)
{
    const std::vector<int>& items = s->chunk->items;
    if (s->next >= items.size())
        return false;
    int entry = items[s->next++];
    // A negative entry is a name: -1 stands for names[0], -3 for names[2]. Any other entry is a
    // corner count, with that many vertex indices behind it.
    if (entry < 0) {
        item->kind = item_kind::name;
        item->name = s->chunk->names[static_cast<std::size_t>(-1 - entry)];
        return true;
    }
    const int* corners = items.data() + s->next;
    // Moving on before the size check skips an oversized polygon whole, so the next call starts at
    // an entry and not at a corner index.
    s->next += static_cast<std::size_t>(entry);
    if (entry > max_corners) {
        item->kind = item_kind::too_large;
        char* stop = std::to_chars(item->count_text, item->count_text + sizeof item->count_text, entry).ptr;
        item->count = std::string_view(item->count_text, static_cast<std::size_t>(stop - item->count_text));
        return true;
    }
    const corner_table& t = *s->vertices.text;
    for (int i = 0; i < entry; ++i) {
        std::size_t v = static_cast<std::size_t>(corners[i]);
        item->point[i] = s->vertices.point[v];
        item->text[i] = t.text.data() + t.start[v];
        // A text ends where the next one starts, so the table needs one start more than there are
        // vertices.
        item->size[i] = t.start[v + 1] - t.start[v];
    }
    item->kind = item_kind::polygon;
    item->corners = entry;
    return true;
}

bool next_from_lines(polygon_source* s, polygon_item* item)
{
    std::string_view line;
    while (read_line(s->lines, &line)) {
        if (!is_polygon_line(line)) {
            std::size_t after = 0;
            std::string_view name = word_at(line, 0, &after);
            if (name.empty())
                continue;
            item->kind = item_kind::name;
            item->name = name;
            return true;
        }
        std::string_view digits;
        int count = polygon_count(line, &digits);
        if (count > max_corners) {
            item->kind = item_kind::too_large;
            item->count = digits;
            return true;
        }
        // A failed read may have filled some of the points already; they mean nothing in a too_few
        // item.
        if (!read_polygon_corners(item->point, line, count)) {
            item->kind = item_kind::too_few;
            item->count = digits;
            return true;
        }
        for (int i = 0; i < count; ++i) {
            item->text[i] = item->own[i];
            item->size[i] = write_corner(item->own[i], &item->point[i]);
        }
        item->kind = item_kind::polygon;
        item->corners = count;
        return true;
    }
    return false;
}

}  // namespace

void source_from_chunk(polygon_source* s, const polygon_chunk* chunk, polygon_vertices vertices)
{
    s->chunk = chunk;
    s->next = 0;
    s->vertices = vertices;
    s->lines = nullptr;
}

void source_from_lines(polygon_source* s, line_reader* lines)
{
    s->chunk = nullptr;
    s->next = 0;
    s->vertices = polygon_vertices{nullptr, nullptr};
    s->lines = lines;
}

bool next_item(polygon_source* s, polygon_item* item)
{
    return s->chunk ? next_from_chunk(s, item) : next_from_lines(s, item);
}
