/*
 * Walks the arguments once, sorting them into names and the view, and stops at the first bad
 * option; the number of names is checked only at the end.
 */
#include "view/view_arguments.h"

#include <string_view>

bool read_view_arguments(view_arguments* a, int argc, char** argv)
{
    a->side = view_side::iso;
    a->names.clear();
    a->problem.clear();
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The size test lets "-" and an empty argument through as names.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            a->names.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        std::string_view value;
        if (arg == "--view" && i + 1 < argc) {
            value = argv[++i];
        } else if (arg.substr(0, 7) == "--view=") {
            value = arg.substr(7);
        } else if (arg != "--view") {
            a->problem = "Unknown option " + std::string(arg);
            return false;
        }
        // Reached with nothing by "--view=", by an empty argument after "--view", and by "--view"
        // standing last, which matches no branch above.
        if (value.empty()) {
            a->problem = "No view after --view";
            return false;
        }
        if (!view_side_named(value, &a->side)) {
            a->problem = "Unknown view " + std::string(value);
            return false;
        }
    }
    return a->names.size() == 1 || a->names.size() == 2;
}
