#include "triangulate/material_library.h"

#include "io/line_reader.h"
#include "platform/files.h"
#include "text/float_text.h"
#include "text/obj_statement.h"
#include "text/own_name.h"
#include "text/words.h"

#include <algorithm>
#include <cstring>

namespace {

// A library's line is short; a file that never ends is not read for ever.
constexpr std::size_t library_line_limit = std::size_t{1} << 20;

bool number(std::string_view w, float* value)
{
    return !w.empty() && read_float(w.data(), w.data() + w.size(), value) == w.size();
}

// How many words a texture option takes after it (the most, for the ones
// of one to three numbers).
int option_words(std::string_view option)
{
    static const char* const one[] = {"-blendu", "-blendv", "-boost", "-texres", "-clamp", "-bm",
                                      "-imfchan", "-type", "-cc"};
    for (const char* o : one)
        if (option == o)
            return 1;
    if (option == "-mm")
        return 2;
    if (option == "-o" || option == "-s" || option == "-t")
        return 3;
    return -1;
}

// map_Kd's file: the text after its options, the blanks around it left out.
std::string texture_file(std::string_view rest)
{
    std::size_t at = 0;
    for (;;) {
        std::size_t before = at;
        std::string_view w = word_at(rest, at, &at);
        const int n = option_words(w);
        if (n < 0) {
            at = before;
            break;
        }
        for (int k = 0; k < n; ++k) {
            std::size_t here = at;
            std::string_view arg = word_at(rest, at, &at);
            float ignored;
            // The numbers after -o, -s and -t are one to three.
            if (k > 0 && n == 3 && !number(arg, &ignored)) {
                at = here;
                break;
            }
        }
    }
    return std::string(trimmed(rest.substr(at)));
}

void read_library(const std::string& name, const std::string& path, material_reading* r)
{
    // A library is a plain file: a pipe or a device a model names would
    // hold the run up (opening a pipe waits for a writer) or never end.
    file_identity id;
    if (path_identify(path.c_str(), &id) && !id.regular) {
        r->unread.push_back(shown_word(name) + ": not a plain file");
        return;
    }
    line_reader in;
    if (!reader_open(&in, path.c_str(), false)) {
        r->unread.push_back(shown_word(name) + ": " + last_file_error());
        return;
    }
    in.line_limit = library_line_limit;
    obj_material* m = nullptr;
    bool alpha_from_d = false;
    const std::string folder = folder_of(path);
    std::string_view line;
    while (read_line(&in, &line)) {
        std::string_view text = without_comment(line);
        std::size_t at = 0;
        std::string_view keyword = word_at(text, 0, &at);
        std::string_view rest = text.substr(at);
        if (keyword == "newmtl") {
            const std::string own(trimmed(rest));
            m = nullptr;
            if (material_named(r, own))
                continue;  // the first of a name is the one used
            r->materials.push_back(obj_material{own, {1, 1, 1}, 1, "", folder});
            m = &r->materials.back();
            alpha_from_d = false;
            continue;
        }
        if (!m)
            continue;
        float v[3];
        std::size_t w_at = 0;
        std::string_view w0 = word_at(rest, 0, &w_at);
        if (keyword == "Kd" && number(w0, &v[0])) {
            std::string_view w1 = word_at(rest, w_at, &w_at);
            std::string_view w2 = word_at(rest, w_at, &w_at);
            // "Kd r" alone is grey.
            if (!(number(w1, &v[1]) && number(w2, &v[2])))
                v[1] = v[2] = v[0];
            for (int k = 0; k < 3; ++k)
                m->colour[k] = in_unit(v[k]);
        } else if (keyword == "d" && number(w0 == "-halo" ? word_at(rest, w_at, &w_at) : w0, &v[0])) {
            m->alpha = in_unit(v[0]);
            alpha_from_d = true;
        } else if (keyword == "Tr" && number(w0, &v[0])) {
            // d says it directly; Tr, its complement, only where d does not.
            if (!alpha_from_d)
                m->alpha = in_unit(1.0f - in_unit(v[0]));
        } else if (keyword == "map_Kd") {
            m->texture = texture_file(rest);
        }
    }
    const bool whole = !in.failed && !in.too_long;
    reader_close(&in);
    if (!whole)
        r->unread.push_back(shown_word(name) + ": " + (in.too_long ? "a line too long for a material library" : "it could not be read to its end"));
}

}  // namespace

std::string folder_of(const std::string& name)
{
    return name.substr(0, own_name_start(name));
}

const obj_material* material_named(const material_reading* r, const std::string& name)
{
    for (const obj_material& m : r->materials)
        if (m.name == name)
            return &m;
    return nullptr;
}

void read_material_libraries(const std::vector<std::string>& names, const std::string& model_folder,
                             material_reading* r)
{
    for (const std::string& name : names) {
        std::string path = name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        const bool absolute = !path.empty() && (path[0] == '/' || (path.size() > 1 && path[1] == ':'));
        read_library(name, absolute ? path : model_folder + path, r);
    }
}
