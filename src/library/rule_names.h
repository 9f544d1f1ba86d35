/*
 * Maps the public cut rule onto the geometry's own enum; valid, and a value outside the
 * enumerators, falls through to the final return.
 */
#pragma once

#include <zobrix/zobrix.h>

#include "geometry/rule_cut.h"

// The library's rule as the geometry names it.
inline face_rule face_rule_of(zobrix::cut_rule rule)
{
    switch (rule) {
    case zobrix::cut_rule::exact:
        return face_rule::exact;
    case zobrix::cut_rule::robust:
        return face_rule::robust;
    case zobrix::cut_rule::delaunay:
        return face_rule::delaunay;
    case zobrix::cut_rule::valid:
        break;
    }
    return face_rule::valid;
}
