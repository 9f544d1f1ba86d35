// The orientation and in-circle signs, exact on float coordinates.
//
// Each predicate first evaluates the usual double-precision formula and its
// proved error bound, and answers when |det| exceeds the bound. Otherwise the
// determinant is formed exactly as an expansion: a sum of doubles that are
// non-overlapping and in increasing magnitude, so that each component
// outweighs all those below it and the sign of the sum is the sign of the
// last (most significant) component. Zero components are dropped as they
// arise; an expansion that sums to zero is the one component 0.
//
// What the arithmetic rests on. IEEE double, round to nearest, subnormal
// floats kept as they are (the library enters that environment before any
// geometry). For finite float inputs no step overflows or loses a bit to
// underflow:
// - A float is an integer multiple of 2^-149, below 2^128 in magnitude.
//   Sums, differences and exact products of multiples of 2^-g1 and 2^-g2 are
//   multiples of 2^-min(g1,g2) and 2^-(g1+g2); rounding a multiple of 2^-g to
//   double keeps it one (it is unchanged if it has at most 53 significant
//   bits, else its last place is at least 2^-g). So every value formed from
//   products of at most four coordinate differences (their roundings, error
//   terms, split halves and partial sums included) is a multiple of 2^-596.
//   A nonzero one is far above the smallest normal double, 2^-1022: no result
//   is ever subnormal, every rounding errs by at most 2^-53 relatively, and
//   the error-free steps below are exact.
// - Differences are below 2^129, degree-2 values below 2^260, the incircle's
//   degree-4 sums (and its permanent) below 2^522, and the split of a
//   degree-2 value by 2^27 + 1 below 2^288: far below the overflow at 2^1024.

#include "geometry/predicates.h"

#include <cmath>

#include "geometry/rounding_fence.h"

using geom::orient_bound;
using geom::product;

namespace {

// Half the distance from 1 to the next double: the relative error bound of
// one rounding.
constexpr double eps = 0x1p-53;

// The error bounds of the double evaluations below: the computed det is
// within orient_bound (|left| + |right|) of the exact one, and within
// incircle_bound times the permanent (the same sum with every term taken
// absolutely). These are the classic bounds for double inputs. Their proofs
// assume only that each operation rounds to nearest with a relative error of
// at most eps, that is, that nothing overflows or turns subnormal. Floats are
// doubles, and with float inputs every intermediate stays normal (above), so
// the bounds hold. The eps^2 terms cover the rounding of the bound's own
// product and sums.
static_assert(orient_bound == (3.0 + 16.0 * eps) * eps);
constexpr double incircle_bound = (10.0 + 96.0 * eps) * eps;

// 2^27 + 1: multiplying by it splits a double into two halves of at most 26
// significant bits each, whose products with each other are exact.
constexpr double splitter = 0x1p27 + 1.0;

// The largest expansions the predicates form. They live on the stack (the
// in-circle's exact path takes about 30 KB), so neither predicate allocates
// or throws.
constexpr int diff_len = 2;                         // a difference of two floats
constexpr int pair_len = 2 * diff_len * diff_len;   // a product of two differences
constexpr int degree2_len = 2 * pair_len;           // a sum of two such products
constexpr int term_len = 2 * degree2_len * degree2_len;  // lift times cross
constexpr int incircle_len = 3 * term_len;

int sign_of(double x) { return (x > 0) - (x < 0); }

// ---------------------------------------------------------------- error-free steps

// a + b = *sum + *err exactly; *sum is a + b rounded.
void two_sum(double a, double b, double* sum, double* err) {
    const double s = a + b;
    const double b_virtual = s - a;
    const double a_virtual = s - b_virtual;
    *err = (a - a_virtual) + (b - b_virtual);
    *sum = s;
}

// a - b = *diff + *err exactly; *diff is a - b rounded.
void two_diff(double a, double b, double* diff, double* err) {
    const double d = a - b;
    const double b_virtual = a - d;
    const double a_virtual = d + b_virtual;
    *err = (a - a_virtual) + (b_virtual - b);
    *diff = d;
}

// a = *hi + *lo, each of at most 26 significant bits. The product must be
// rounded before the subtraction: fused with it, it would not split.
void split(double a, double* hi, double* lo) {
    const double c = product(splitter, a);
    const double big = c - a;
    *hi = c - big;
    *lo = a - *hi;
}

// a * b = *prod + *err exactly, b given with its halves. Besides the split,
// only the first product is rounded (and fenced so that it is rounded on its
// own); the four products of halves are exact, so a contracted multiply-add
// gives them the same value.
void two_product_split(double a, double b, double b_hi, double b_lo, double* prod, double* err) {
    const double p = product(a, b);
    double a_hi, a_lo;
    split(a, &a_hi, &a_lo);
    const double e1 = p - a_hi * b_hi;
    const double e2 = e1 - a_lo * b_hi;
    const double e3 = e2 - a_hi * b_lo;
    *err = a_lo * b_lo - e3;
    *prod = p;
}

// ---------------------------------------------------------------- expansions

// The expansion of a - b for floats a and b: one or two components.
int difference(float a, float b, double* h) {
    double d, err;
    two_diff(a, b, &d, &err);
    if (err == 0) {
        h[0] = d;
        return 1;
    }
    h[0] = err;
    h[1] = d;
    return 2;
}

// h = e + f. The two are merged by magnitude and swept with two_sum, each
// error term becoming a component. With ties rounded to even, this keeps the
// strong non-overlapping property that every expansion here has (the
// outputs of two_diff, scale and add itself), so the result is again
// non-overlapping and increasing. h holds elen + flen components and is
// neither e nor f.
int add(const double* e, int elen, const double* f, int flen, double* h) {
    int i = 0, j = 0, n = 0;
    double q;
    if (j == flen || (i < elen && std::fabs(e[i]) < std::fabs(f[j])))
        q = e[i++];
    else
        q = f[j++];
    while (i < elen || j < flen) {
        double g;
        if (j == flen || (i < elen && std::fabs(e[i]) < std::fabs(f[j])))
            g = e[i++];
        else
            g = f[j++];
        double sum, err;
        two_sum(q, g, &sum, &err);
        if (err != 0) h[n++] = err;
        q = sum;
    }
    if (q != 0 || n == 0) h[n++] = q;
    return n;
}

// h = e * b: each component times b with two_product, the products' parts
// gathered by two_sum. h holds 2 elen components.
int scale(const double* e, int elen, double b, double* h) {
    double b_hi, b_lo;
    split(b, &b_hi, &b_lo);
    int n = 0;
    double q, err;
    two_product_split(e[0], b, b_hi, b_lo, &q, &err);
    if (err != 0) h[n++] = err;
    for (int i = 1; i < elen; ++i) {
        double p, p_err, sum;
        two_product_split(e[i], b, b_hi, b_lo, &p, &p_err);
        two_sum(q, p_err, &sum, &err);
        if (err != 0) h[n++] = err;
        two_sum(p, sum, &q, &err);
        if (err != 0) h[n++] = err;
    }
    if (q != 0 || n == 0) h[n++] = q;
    return n;
}

// h = e * f, as the sum of e scaled by each component of f. e has at most
// degree2_len components; h and scratch each hold 2 elen flen.
int multiply(const double* e, int elen, const double* f, int flen, double* h, double* scratch) {
    double scaled[2 * degree2_len];
    double* sum = h;
    double* other = scratch;
    int n = scale(e, elen, f[0], sum);
    for (int j = 1; j < flen; ++j) {
        const int m = scale(e, elen, f[j], scaled);
        n = add(sum, n, scaled, m, other);
        double* t = sum;
        sum = other;
        other = t;
    }
    if (sum != h)
        for (int i = 0; i < n; ++i) h[i] = sum[i];
    return n;
}

void negate(double* e, int elen) {
    for (int i = 0; i < elen; ++i) e[i] = -e[i];
}

// ---------------------------------------------------------------- exact signs

// Expanded, the orientation determinant is the sum of six products of two
// floats, each exact in double (48 significant bits; between 2^-298 and
// 2^256 when nonzero), so a contracted multiply-add changes none of them:
// the exact answer is the sign of a sum of six doubles.
int orient2d_exact(double ax, double ay, double bx, double by, double cx, double cy) {
    double s1[2], s2[2], s3[2], s12[4], all[6];
    two_diff(ax * by, ay * bx, &s1[1], &s1[0]);
    two_diff(bx * cy, by * cx, &s2[1], &s2[0]);
    two_diff(cx * ay, cy * ax, &s3[1], &s3[0]);
    const int n12 = add(s1, 2, s2, 2, s12);
    const int n = add(s12, n12, s3, 2, all);
    return sign_of(all[n - 1]);
}

// lift(a) * cross(b, c), with every difference taken from d exactly: the
// lift ax^2 + ay^2 and the cross product bx cy - cx by of the differences.
int incircle_term(const double* ax, int axn, const double* ay, int ayn, const double* bx, int bxn,
                  const double* by, int byn, const double* cx, int cxn, const double* cy, int cyn,
                  double* h) {
    double p[pair_len], q[pair_len], cross[degree2_len], lift[degree2_len];
    double scratch[term_len];
    int pn = multiply(bx, bxn, cy, cyn, p, scratch);
    int qn = multiply(cx, cxn, by, byn, q, scratch);
    negate(q, qn);
    const int cross_n = add(p, pn, q, qn, cross);
    pn = multiply(ax, axn, ax, axn, p, scratch);
    qn = multiply(ay, ayn, ay, ayn, q, scratch);
    const int lift_n = add(p, pn, q, qn, lift);
    return multiply(cross, cross_n, lift, lift_n, h, scratch);
}

int incircle_exact(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    double adx[diff_len], ady[diff_len], bdx[diff_len], bdy[diff_len], cdx[diff_len], cdy[diff_len];
    const int adxn = difference(ax, dx, adx), adyn = difference(ay, dy, ady);
    const int bdxn = difference(bx, dx, bdx), bdyn = difference(by, dy, bdy);
    const int cdxn = difference(cx, dx, cdx), cdyn = difference(cy, dy, cdy);

    double term[term_len], sum2[2 * term_len], det[incircle_len];
    const int an = incircle_term(adx, adxn, ady, adyn, bdx, bdxn, bdy, bdyn, cdx, cdxn, cdy, cdyn, det);
    int n = incircle_term(bdx, bdxn, bdy, bdyn, cdx, cdxn, cdy, cdyn, adx, adxn, ady, adyn, term);
    n = add(det, an, term, n, sum2);
    const int cn = incircle_term(cdx, cdxn, cdy, cdyn, adx, adxn, ady, adyn, bdx, bdxn, bdy, bdyn, term);
    n = add(sum2, n, term, cn, det);
    return sign_of(det[n - 1]);
}

}  // namespace

namespace geom {

int orient2d_exact(float ax, float ay, float bx, float by, float cx, float cy) {
    return ::orient2d_exact(ax, ay, bx, by, cx, cy);
}

int incircle(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const double adx = static_cast<double>(ax) - dx, ady = static_cast<double>(ay) - dy;
    const double bdx = static_cast<double>(bx) - dx, bdy = static_cast<double>(by) - dy;
    const double cdx = static_cast<double>(cx) - dx, cdy = static_cast<double>(cy) - dy;
    // Every product is rounded on its own, as the bound's proof counts them.
    const double bdxcdy = product(bdx, cdy), cdxbdy = product(cdx, bdy);
    const double cdxady = product(cdx, ady), adxcdy = product(adx, cdy);
    const double adxbdy = product(adx, bdy), bdxady = product(bdx, ady);
    const double alift = product(adx, adx) + product(ady, ady);
    const double blift = product(bdx, bdx) + product(bdy, bdy);
    const double clift = product(cdx, cdx) + product(cdy, cdy);
    const double det = product(alift, bdxcdy - cdxbdy) + product(blift, cdxady - adxcdy) +
                       product(clift, adxbdy - bdxady);
    const double permanent = product(std::fabs(bdxcdy) + std::fabs(cdxbdy), alift) +
                             product(std::fabs(cdxady) + std::fabs(adxcdy), blift) +
                             product(std::fabs(adxbdy) + std::fabs(bdxady), clift);
    const double bound = incircle_bound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return incircle_exact(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace geom
