/*
 * Builds the importer's file names by working on the text from own_name_start on, so that dots in
 * a folder's name play no part. A stem comes either from default_stem, which encodes the model's
 * name, or from given_stem, which accepts or refuses a name as it stands; part_file then turns the
 * stem into a file name. shell_word only serves names that are shown as part of a command.
 */
#include "import/import_names.h"

#include "text/decimal_text.h"
#include "text/own_name.h"

namespace {

// The length test keeps the match inside the own name. Case counts: cow.OBJ has no ending to cut,
// so its default stem is cow+OBJ=_z.
bool ends_with_obj(const std::string& name, std::size_t from)
{
    return name.size() >= from + 4 && name.compare(name.size() - 4, 4, ".obj") == 0;
}

}  // namespace

std::string model_stem(const std::string& model)
{
    std::size_t start = own_name_start(model);
    std::size_t end = ends_with_obj(model, start) ? model.size() - 4 : model.size();
    return model.substr(start, end - start);
}

std::string default_stem(const std::string& model)
{
    std::string stem = model.substr(0, own_name_start(model));
    for (char c : model_stem(model)) {
        if (c == '.')
            stem += '+';
        else if (c == '+' || c == '=')
            stem.append(1, '=').append(1, c);
        else
            stem += c;
    }
    // A model named without ".obj" is told apart from one named with it by
    // a "=" that no encoded character gives alone.
    if (!ends_with_obj(model, own_name_start(model)))
        stem += '=';
    return stem + "_z";
}

bool given_stem(const std::string& out, std::string* stem)
{
    std::size_t start = own_name_start(out);
    std::size_t end = ends_with_obj(out, start) ? out.size() - 4 : out.size();
    // The dot of a final ".obj" lies at end itself and passes: cow.obj has both at 3, while
    // cow.v2.obj has its first dot at 3 and end at 6. On refusal *stem is left as it was.
    if (end == start || out.find('.', start) < end)
        return false;
    *stem = out.substr(0, end);
    return true;
}

std::string part_file(const std::string& stem, std::size_t k, std::size_t parts)
{
    if (parts == 1)
        return stem + ".obj";
    return stem + "_" + decimal(k).text + ".obj";
}

std::string shell_word(const std::string& name)
{
    // An empty name counts as not plain, so it still gives a quoted, empty word.
    bool plain = !name.empty();
    for (char c : name) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == '/' || c == '+' || c == '=' ||
                    c == ',' || c == ':' || c == '@' || c == '%';
#if defined(_WIN32)
        safe = safe || c == '\\';
#endif
        plain = plain && safe;
    }
    // A word that starts with "-" would read as an option.
    std::string word = !name.empty() && name[0] == '-' ? "./" + name : name;
    if (plain)
        return word;
#if defined(_WIN32)
    return "\"" + word + "\"";
#else
    // Nothing is special between single quotes but the quote itself, which closes the word, stands
    // escaped and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
#endif
}
