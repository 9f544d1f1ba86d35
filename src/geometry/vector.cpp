// Vector arithmetic. The operations live in vector_inline.h (shared
// with the inclusion test); these are their public, out-of-line names.

#include "geometry/vector.h"

#include "geometry/vector_inline.h"

void vect_init(Vector* v, float x, float y, float z) { geom::init(v, x, y, z); }

void vect_copy(Vector* v1, const Vector* v2) { geom::copy(v1, v2); }

void vect_add(Vector* v1, const Vector* v2, const Vector* v3) { geom::add(v1, v2, v3); }

void vect_sub(Vector* v1, const Vector* v2, const Vector* v3) { geom::sub(v1, v2, v3); }

void vect_scale(Vector* v, float k) { geom::scale(v, k); }

float vect_mag(const Vector* v) { return geom::mag(v); }

geom::extended dot_prod(const Vector* v1, const Vector* v2) { return geom::dot(v1, v2); }

void cross_prod(Vector* v1, const Vector* v2, const Vector* v3) { geom::cross(v1, v2, v3); }

float vect_angle(const Vector* v1, const Vector* v2) { return geom::angle(v1, v2); }
