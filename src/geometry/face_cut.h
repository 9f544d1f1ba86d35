#pragma once

#include "geometry/vector.h"

#include <atomic>
#include <vector>

// One face cut to the end, as the triangle stage cuts a polygon: the ears
// remove_triangle finds, in its order. A face that has no ear left before
// it is used up (its corners on a line, repeated corners, some twisted
// faces) keeps the corners left over; with the fan rule those are added as
// a fan from the first of them, so that every corner is in some triangle.
//
// The corners are edited in place: poly[0, n) and corner[0, n), where
// corner[i] is the number the triangles give for poly[i] (i for a whole
// face). Each triangle's three numbers are appended to *tri. Returns how many
// corners were left over: 0 when the cut used them all up, else at least
// four (the last three are always taken together).
//
// With stop (not null), a face large enough for cut_whole_polygon ends its
// cut before the next ear once *stop is true, as that function does; the
// smaller faces take microseconds and are cut to the end.
int cut_face(Vector* poly, int* corner, int n, bool fan, std::vector<int>* tri,
             const std::atomic<bool>* stop = nullptr);
