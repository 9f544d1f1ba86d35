// Cuts a notched square into triangles and converts a model, through the
// installed library: consumer model[.obj] [triangle_file]

#include <zobrix/zobrix.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: consumer model[.obj] [triangle_file]\n");
        return 2;
    }
    const std::vector<zobrix::point> notched = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}};
    std::printf("zobrix %s cuts the notched square into:", zobrix::version());
    for (const zobrix::triangle& t : zobrix::cut_polygon(notched))
        std::printf(" %d-%d-%d", t.a, t.b, t.c);
    std::printf("\n");
    std::fflush(stdout);
    return zobrix::convert(argv[1], argc > 2 ? argv[2] : "", stdout);
}
