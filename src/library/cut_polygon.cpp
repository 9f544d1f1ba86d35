// The cutter for callers: the polygon copied in, cut to the end as the
// triangle stage cuts it (cut_face, without the fan), in the default
// floating-point environment.

#include <zobrix/zobrix.h>

#include "geometry/arithmetic_check.h"
#include "geometry/face_cut.h"
#include "geometry/float_environment.h"
#include "geometry/triangulate.h"

#include <stdexcept>

namespace zobrix {

// Fewer than three corners give an empty result; a failed arithmetic check throws before the
// polygon is looked at.
std::vector<triangle> cut_polygon(std::span<const point> corners)
{
    if (const char* failure = arithmetic_check_failure())
        throw std::runtime_error(failure);
    std::vector<triangle> cut;
    const int n = static_cast<int>(corners.size());
    // The cast to int can wrap: with a 64-bit size, 2^32 + 5 corners would become n = 5, which the
    // comparison with the real size catches. A negative n already fails the first test.
    if (n < 3 || corners.size() > static_cast<std::size_t>(n))
        return cut;
    std::vector<Vector> poly(corners.size());
    std::vector<int> number(corners.size());
    for (int i = 0; i < n; ++i) {
        poly[i] = Vector{corners[i].x, corners[i].y, corners[i].z};
        number[i] = i;
    }
    // n is at least 3 here, so the unsigned subtraction cannot wrap. Five corners cut fully give 3
    // triangles, which are 9 ints in tri.
    cut.reserve(corners.size() - 2);
    std::vector<int> tri;
    tri.reserve(3 * (corners.size() - 2));
    float_environment caller;
    enter_default_float_environment(&caller);
    cut_face(poly.data(), number.data(), n, false, &tri);
    leave_default_float_environment(&caller);
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3)
        cut.push_back(triangle{tri[i], tri[i + 1], tri[i + 2]});
    return cut;
}

bool inside_polygon(std::span<const point> polygon, const point& p)
{
    if (const char* failure = arithmetic_check_failure())
        throw std::runtime_error(failure);
    const int n = static_cast<int>(polygon.size());
    if (polygon.size() > static_cast<std::size_t>(n))
        return false;
    std::vector<Vector> poly(polygon.size());
    for (int i = 0; i < n; ++i)
        poly[i] = Vector{polygon[i].x, polygon[i].y, polygon[i].z};
    Vector v{p.x, p.y, p.z};
    // Only the test itself runs in the default floating-point environment; the caller's is back
    // before the function returns.
    float_environment caller;
    enter_default_float_environment(&caller);
    const int inside = poly_inside(poly.data(), n, &v);
    leave_default_float_environment(&caller);
    return inside != 0;
}

// The macro is expanded when this file is compiled, so the caller learns the built library's
// version even if its own header differs.
const char* version()
{
    return ZOBRIX_VERSION;
}

}  // namespace zobrix
