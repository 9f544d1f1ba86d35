#pragma once

#include "geometry/extended.h"

// A point or direction in space. Every stored component is single precision;
// the operations below say where a value is rounded to it.
struct Vector {
    float x;
    float y;
    float z;
};

void vect_init(Vector* v, float x, float y, float z);
void vect_copy(Vector* v1, const Vector* v2);
void vect_add(Vector* v1, const Vector* v2, const Vector* v3);   // v1 = v2 + v3
void vect_sub(Vector* v1, const Vector* v2, const Vector* v3);   // v1 = v2 - v3
void vect_scale(Vector* v, float k);                             // v = k v
float vect_mag(const Vector* v);
// The dot product keeps its 64-bit significand: only the angle uses it, and
// it divides the unrounded value.
geom::extended dot_prod(const Vector* v1, const Vector* v2);
void cross_prod(Vector* v1, const Vector* v2, const Vector* v3);  // v1 = v2 x v3, v1 distinct
float vect_angle(const Vector* v1, const Vector* v2);
