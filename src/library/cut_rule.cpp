// The rules by name, and one polygon with holes cut by a rule.

#include <zobrix/zobrix.h>

#include "geometry/arithmetic_check.h"
#include "geometry/float_environment.h"
#include "geometry/ieee_rules.h"
#include "geometry/robust_cut.h"
#include "geometry/rule_cut.h"

#include <cmath>
#include <stdexcept>

namespace zobrix {

// An unknown name returns false and leaves *rule untouched. A rule the chain below does not list
// comes out as valid.
bool cut_rule_named(const std::string& name, cut_rule* rule)
{
    face_rule r;
    if (!face_rule_named(name.c_str(), &r))
        return false;
    *rule = r == face_rule::exact    ? cut_rule::exact
            : r == face_rule::robust ? cut_rule::robust
            : r == face_rule::delaunay ? cut_rule::delaunay
                                       : cut_rule::valid;
    return true;
}

std::vector<triangle> cut_polygon(std::span<const point> corners, std::span<const int> hole_starts, cut_rule rule)
{
    return cut_polygon(corners, hole_starts, rule, nullptr);
}

// corners holds the outline first, then the holes one after another; hole_starts gives the
// position where each hole begins.
std::vector<triangle> cut_polygon(std::span<const point> corners, std::span<const int> hole_starts, cut_rule rule,
                                  const std::atomic<bool>* stop)
{
    if (const char* failure = arithmetic_check_failure())
        throw std::runtime_error(failure);
    const int n = static_cast<int>(corners.size());
    if (corners.size() > static_cast<std::size_t>(n))
        throw std::invalid_argument("more corners than an int can number");
    // Starting from 0 forces the first start to be at least 1, so the outline is not empty when
    // there are holes. With 8 corners, {4} makes 0 to 3 the outline and 4 to 7 the hole, while {4,
    // 4} throws.
    int before = 0;
    for (int s : hole_starts) {
        if (s <= before || s > n)
            throw std::invalid_argument("hole_starts must increase within the corners, above 0");
        before = s;
    }
    std::vector<Vector> poly(corners.size());
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        poly[static_cast<std::size_t>(i)] = Vector{corners[i].x, corners[i].y, corners[i].z};
        finite = finite && geom::is_finite(corners[i].x) && geom::is_finite(corners[i].y) && geom::is_finite(corners[i].z);
    }
    const int outline = hole_starts.empty() ? n : hole_starts[0];
    std::vector<int> tri;
    float_environment caller;
    enter_default_float_environment(&caller);
    try {
        // The valid rule with holes goes to robust_cut, as robust and delaunay do. This branch
        // passes on just the first outline corners, so holes play no part in its cut: for 8
        // corners and {4}, the exact rule cuts a polygon of 4.
        if (rule == cut_rule::exact || !finite || (rule == cut_rule::valid && hole_starts.empty())) {
            // A corner that is not a finite number, in a hole too, leaves
            // the outline to the exact rule.
            rule_scratch s;
            cut_face_by_rule(rule == cut_rule::valid && finite ? face_rule::valid : face_rule::exact, poly.data(),
                             nullptr, outline, false, &tri, &s, stop);
        } else {
            robust_cut(poly.data(), n, hole_starts.data(), static_cast<int>(hole_starts.size()),
                       rule == cut_rule::delaunay, false, &tri, stop);
        }
    } catch (...) {
        // The floating-point environment belongs to the calling thread, so it must be restored
        // before the exception leaves as well.
        leave_default_float_environment(&caller);
        throw;
    }
    leave_default_float_environment(&caller);
    // The flag is read again after the cut, so one raised just as the cut ends also gives an empty
    // result, even if tri is complete.
    std::vector<triangle> cut;
    // A cut stopped part way: the caller who set the flag knows why.
    if (stop && stop->load(std::memory_order_relaxed))
        return cut;
    cut.reserve(tri.size() / 3);
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3)
        cut.push_back(triangle{tri[i], tri[i + 1], tri[i + 2]});
    return cut;
}

}  // namespace zobrix
