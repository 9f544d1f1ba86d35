#pragma once

#include "geometry/ieee_rules.h"

// A point or direction in space. Every stored component is single precision;
// the operations on it (vector_inline.h) say where a value is rounded to it.
struct Vector {
    float x;
    float y;
    float z;
};
