#include "geometry/face_cut.h"

#include "geometry/triangulate.h"

int cut_face(Vector* poly, int* corner, int n, bool fan, std::vector<int>* tri)
{
    if (n < 3)
        return 0;
    int polysize = n;
    int t[3];
    while (remove_triangle(poly, corner, &polysize, t))
        tri->insert(tri->end(), t, t + 3);
    if (polysize > 0 && fan)
        for (int i = 1; i + 1 < polysize; ++i)
            tri->insert(tri->end(), {corner[0], corner[i], corner[i + 1]});
    return polysize;
}
