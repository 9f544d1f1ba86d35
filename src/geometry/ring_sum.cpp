// The angle sum over a ring of linked corners: the exact rules' length, and
// the sharp sum with its bound.

#include "geometry/ring_sum.h"

#include <algorithm>
#include <cmath>

#include "geometry/inside_filter.h"
#include "geometry/vector_inline.h"

using geom::add;
using geom::angle_given;
using geom::angle_term;
using geom::copy;
using geom::filter_max_len2;
using geom::filter_min_cross2;
using geom::filter_min_len2;
using geom::init;
using geom::mag;
using geom::pi_double;
using geom::product;
using geom::sub;

namespace {

// The edges of a ring seen from v, one after the other: the offsets of the
// edge's two corners from v (v1 and v2, as the exact rules form them) and
// their lengths. Each offset and its length are formed once: the same
// operations on the same operands as the polygon's own loop, which forms
// them twice. The last edge ends at the first corner.
struct ring_walk {
    const Vector* pts;
    const int* next;
    const Vector* v;
    int at, left;
    Vector first, v1, v2;
    float first_mag, mag1, mag2;
};

ring_walk walk_start(const Vector* pts, const int* next, int head, int size, const Vector* v) {
    ring_walk w{pts, next, v, head, size, {}, {}, {}, 0.0f, 0.0f, 0.0f};
    sub(&w.first, v, &pts[head]);
    w.first_mag = mag(&w.first);
    copy(&w.v2, &w.first);
    w.mag2 = w.first_mag;
    return w;
}

// The next edge into v1, v2 (false when every edge has been given).
bool walk_edge(ring_walk* w) {
    if (w->left == 0) return false;
    copy(&w->v1, &w->v2);
    w->mag1 = w->mag2;
    if (--w->left > 0) {
        w->at = w->next[w->at];
        sub(&w->v2, w->v, &w->pts[w->at]);
        w->mag2 = mag(&w->v2);
    } else {
        copy(&w->v2, &w->first);
        w->mag2 = w->first_mag;
    }
    return true;
}

}  // namespace

float poly_inside_length_ring(const Vector* pts, const int* next, int head, int size, const Vector* v,
                              const float* near_one, ring_sums* sums) {
    Vector sum, term;
    init(&sum, 0.0f, 0.0f, 0.0f);
    double tx = 0.0, ty = 0.0, tz = 0.0, lengths = 0.0;
    bool finite = true;
    if (size > 0) {
        ring_walk w = walk_start(pts, next, head, size, v);
        while (walk_edge(&w)) {
            angle_term(&term, &w.v1, &w.v2, w.mag1, w.mag2, near_one);
            add(&sum, &sum, &term);
            if (sums) {
                const double x = term.x, y = term.y, z = term.z;
                tx += x;
                ty += y;
                tz += z;
                lengths += std::sqrt(product(x, x) + product(y, y) + product(z, z));
                finite = finite && geom::is_finite(x) && geom::is_finite(y) && geom::is_finite(z);
            }
        }
    }
    if (sums) *sums = ring_sums{tx, ty, tz, lengths, finite};
    return mag(&sum);
}

// The exact rules add the float terms t_i in float, F_k = F_{k-1} + t_k
// rounded: each component with a relative error of at most u = 2^-24 (plus
// 2^-150 below the normal range), so the vector with at most u times the
// length of F_{k-1} + t_k = T_k + (F_{k-1} - T_{k-1}), T_k the real partial
// sums. With every |T_k| at most P, the errors E_k = |F_k - T_k| grow by at
// most u (P + E_{k-1}) a step: over n edges E_n <= u n (P + E_n), and with
// n u < 0.01 (n below 160,000), E_n <= 1.01 u n P + n 2^-148. P may be the
// sum of the terms' lengths, which no partial sum exceeds, or anything
// else known to bound them. Above 160,000 edges the bound is not claimed:
// infinity.
double float_sum_bound(int size, double partials) {
    if (size >= 160000) return INFINITY;
    const double n = size;
    return product(1.01 * 0x1p-24 * n, partials) + n * 0x1p-148;
}

// The sharp sum: each term taken as the exact rules' angle (the same code,
// so the same float) times the unit normal of the two offsets worked out in
// double: the costly float rounding of the normal is left out, and bounded
// instead.
//
// Why the bound holds, for edges that pass the checks (finite offsets whose
// squared lengths are 0 or in [filter_min_len2, filter_max_len2]; squared
// cross products 0 or at least filter_min_cross2): as the filter's argument
// shows (inside_filter.cpp), the exact term is zero where the double cross
// product is, and otherwise its unit vector is within 4e-7 of c / |c| and
// its scaling by the angle adds 2^-24 relative: the exact term t_i is within
// 4.7e-7 angle_i of angle_i c / |c|, and no longer than 1 + 4.7e-7 times the
// angle. The double cross product rounds each component once (the products
// of floats are exact), and with the root, the division and the products
// each term here is within 2^-50 angle_i of angle_i c / |c|; the double sum
// adds at most 2^-53 of the partial sums, no longer than the angles' sum
// plus 4, per addition. So with Theta' = (1 + 5e-7) times the angles' sum,
// the real sum T of the exact terms lies within
//   4.7e-7 Theta' + n 2^-50 (Theta' + 4)
// of what this gives, and the exact float sum within float_sum_bound more,
// its partial sums taken from the same first corner as here.
// The exact length is that sum's, within 1.2e-7 relative.
bool sharp_ring_sum(const Vector* pts, const int* next, int head, int size, const Vector* v,
                    const float* near_one, sharp_sum* out) {
    const int n = size;
    if (n <= 0) {  // no edge: the exact length is 0
        *out = sharp_sum{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        return true;
    }
    const double zero = 0.0;
    double tx = 0.0, ty = 0.0, tz = 0.0, angles = 0.0, longest2 = 0.0;
    bool fit = true;
    ring_walk w = walk_start(pts, next, head, n, v);
    while (walk_edge(&w)) {
        const Vector& v1 = w.v1;
        const Vector& v2 = w.v2;
        const double ax = v1.x, ay = v1.y, az = v1.z, bx = v2.x, by = v2.y, bz = v2.z;
        const double n1 = product(ax, ax) + product(ay, ay) + product(az, az);
        fit = fit && (n1 == zero || (n1 >= filter_min_len2 && n1 <= filter_max_len2));
        const double cx = product(ay, bz) - product(az, by);
        const double cy = product(az, bx) - product(ax, bz);
        const double cz = product(ax, by) - product(ay, bx);
        const double c2 = product(cx, cx) + product(cy, cy) + product(cz, cz);
        if (c2 != zero) {
            fit = fit && c2 >= filter_min_cross2;
            const double angle = angle_given(&v1, &v2, w.mag1, w.mag2, near_one);
            const double k = angle / std::sqrt(c2);
            tx += product(cx, k);
            ty += product(cy, k);
            tz += product(cz, k);
            angles += angle;
            longest2 = std::max(longest2, product(tx, tx) + product(ty, ty) + product(tz, tz));
        }
    }
    // A NaN or infinity anywhere fails the range checks (NaN compares false).
    if (!fit || !geom::is_finite(angles)) return false;
    const double lengths = product(angles, 1.0 + 5e-7);
    out->x = tx;
    out->y = ty;
    out->z = tz;
    out->lengths = lengths;
    out->error = product(4.7e-7, lengths) + product(n * 0x1p-50, lengths + 4.0);
    // Every real partial sum lies within error of one here (the error of a
    // part of the terms is at most that of all), whose length is at most
    // the longest seen, give or take 1e-15 relative.
    out->partials = std::sqrt(longest2) * (1.0 + 1e-15) + out->error;
    return true;
}

int sharp_answer(int size, const sharp_sum* s) {
    const double t = std::sqrt(product(s->x, s->x) + product(s->y, s->y) + product(s->z, s->z));
    const double bound = s->error + float_sum_bound(size, s->partials);
    if (product(t + bound, 1.0 + 1.2e-7) < pi_double) return 0;
    if (product(t - bound, 1.0 - 1.2e-7) > pi_double) return 1;
    return -1;
}
