// zobrix: turns a polygon model (.obj) into a list of triangles (.raw),
// through a polygon file (.pol). This file only drives the run: it names and
// opens the files, runs the stages in order and maps failures to messages
// and exit status.

#include "convert/add_ext.h"
#include "convert/model_file.h"
#include "convert/conversion.h"
#include "platform/files.h"
#include "text/dos_text.h"
#include "text/fatal.h"
#include "text/output.h"
#include "triangle/polyread.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Records which file the polygons went to, so that the triangle stage can
// tell that the file it opens is that very file, as written.
void note_polygon_file(polygon_list* list, int fd)
{
    // An empty file is read as fast as kept; reading it also tells whether
    // it can be read at all (special files report no size).
    if (!file_identify(fd, &list->file) || !list->file.regular || list->file.size == 0)
        list->usable = false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("ZOBRIX Triangle Translator\n");
    std::printf("Polygon models to triangle lists, by the ZOBRIX developers\n");
    if (argc < 2) {
        std::printf("\nUsage:  ZOBRIX filename[.obj] [outfile]\n");
        std::printf("          outfile defaults to filename.raw\n");
        return 1;
    }

    // The polygon file always takes the first argument's name, so that the
    // triangle stage, which looks for it there, reads what was written.
    std::string infile = argv[1];
    std::string outfile = argv[1];
    add_ext(&outfile, "pol", 1);
    add_ext(&infile, "obj", 1);

    model_text text;
    if (!read_model_file(&text, infile.c_str(), dos_text_files))
        fatal("Cannot open input file %s!\n", infile.c_str());
    output out;
    if (!output_open(&out, outfile.c_str(), dos_text_files))
        fatal("Cannot open output file %s!\n", outfile.c_str());

    polygon_list list{};
    if (convert_model(&out, &list, stdout, text.data, text.size, argv[1], outfile.c_str()) != 0)
        std::exit(1);
    output_flush(&out);
    note_polygon_file(&list, out.fd);
    if (!output_close(&out))
        fatal("Error writing %s\n", outfile.c_str());

    // The model is done with before the triangle stage starts.
    free_model_text(&text);
    return polyread(argc, argv, &list);
}
