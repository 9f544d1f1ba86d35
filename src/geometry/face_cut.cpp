#include "geometry/face_cut.h"

#include "geometry/triangulate.h"
#include "geometry/whole_cut.h"

namespace {

// Up to this many corners remove_triangle's own loop is the quicker road (the
// ring and its grid cost more to set up than they save); both cut alike.
constexpr int whole_cut_least_corners = 18;

}  // namespace

int cut_face(Vector* poly, int* corner, int n, bool fan, std::vector<int>* tri, const std::atomic<bool>* stop)
{
    if (n < 3)
        return 0;
    int polysize = n;
    if (n >= whole_cut_least_corners) {
        polysize = cut_whole_polygon(poly, corner, n, tri, stop);
    } else {
        int t[3];
        while (remove_triangle(poly, corner, &polysize, t))
            tri->insert(tri->end(), t, t + 3);
    }
    if (polysize > 0 && fan)
        for (int i = 1; i + 1 < polysize; ++i)
            tri->insert(tri->end(), {corner[0], corner[i], corner[i + 1]});
    return polysize;
}
