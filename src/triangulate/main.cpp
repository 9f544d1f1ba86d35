// zobrix-triangulate: writes a standard OBJ model with every face of four
// or more corners cut into the triangles zobrix cuts it into, everything
// else kept. This file only reads the command line and hands over the run.

#include "app/thread_count.h"
#include "geometry/arithmetic_check.h"
#include "geometry/rule_cut.h"
#include "platform/temp_files.h"
#include "text/command_option.h"
#include "triangulate/triangulate_run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(std::FILE* to)
{
    std::fprintf(to, "Usage:  zobrix-triangulate [--only-cut] [--strict] [--rule valid|exact|robust|delaunay] model.obj [out.obj|out.glb|out.gltf]\n");
    std::fprintf(to, "          out defaults to model_tri.obj; - writes the OBJ to standard output\n");
}

int run(int argc, char** argv)
{
    const command_option option = only_option(argc, argv);
    if (option == option_version) {
        std::printf("zobrix-triangulate %s\n", zobrix_version());
        return 0;
    }
    if (option == option_help) {
        usage(stdout);
        std::printf("        zobrix-triangulate --help | --version\n");
        std::printf("Writes the standard OBJ model with every face of four or more corners cut into\n"
                    "the triangles zobrix cuts it into, each corner with its own entry text, and\n"
                    "every other line as it was. --rule valid (the default) keeps zobrix's own\n"
                    "triangles wherever they are a valid triangulation of the face in its plane\n"
                    "and cuts the rest robustly; exact cuts as zobrix does; robust and delaunay\n"
                    "cut every face robustly. An output named .glb or .gltf (with its buffer in\n"
                    ".bin beside it) is glTF 2.0 instead: the same triangles, with a node for each\n"
                    "group and a primitive for each material. See zobrix-triangulate(1).\n");
        return 0;
    }
    triangulate_request req{"", "", false, face_rule::valid};
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only-cut") == 0) {
            req.only_cut = true;
        } else if (std::strcmp(argv[i], "--strict") == 0) {
            req.strict = true;
        } else if (std::strcmp(argv[i], "--rule") == 0 || std::strncmp(argv[i], "--rule=", 7) == 0) {
            const char* name = argv[i][6] == '=' ? argv[i] + 7 : i + 1 < argc ? argv[++i] : nullptr;
            if (!name || !*name) {
                std::fprintf(stderr, "--rule needs a name: valid, exact, robust or delaunay\n");
                return 1;
            }
            if (!face_rule_named(name, &req.rule)) {
                std::fprintf(stderr, "Unknown rule %s: the rules are valid, exact, robust and delaunay\n", name);
                return 1;
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A word that looks like an option is not taken for a file name
            // (a model named so is reached as ./-name); "-" alone is
            // standard output.
            std::fprintf(stderr, "Unknown option %s\n", argv[i]);
            usage(stderr);
            return 1;
        } else {
            names.emplace_back(argv[i]);
        }
    }
    if (names.empty() || names.size() > 2) {
        usage(stderr);
        return 1;
    }
    req.model = names[0];
    if (names.size() == 2)
        req.output = names[1];
    std::fputs(thread_setting_complaint().c_str(), stderr);
    // With the model on standard output, the console text goes beside it.
    return triangulate_model(&req, req.output == "-" ? stderr : stdout, stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit makes a write fail, which is told, instead of
    // ending the process without a word.
    file_size_limit_fails_writes();
    // A build whose compiler got the arithmetic wrong would write other
    // triangles without a word: it cuts nothing (a few microseconds).
    if (const char* failure = arithmetic_check_failure()) {
        std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    return run(argc, argv);
}
