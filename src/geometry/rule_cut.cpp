/*
 * Cuts one face into triangles by the rule asked for, appending corner numbers to *tri.
 * cut_face_by_rule picks the path: the exact rules' cutter, the robust cutter, or, under valid,
 * the first with its triangles checked and the second as the fallback. That check needs the plane
 * worked out before the first cutter runs, and the fallback cuts in that same plane.
 */
#include "geometry/rule_cut.h"

#include "geometry/face_cut.h"
#include "geometry/plane_validity.h"
#include "geometry/robust_cut.h"

#include <cmath>
#include <cstring>

namespace {

bool finite_corners(const Vector* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!geom::is_finite(p[i].x) || !geom::is_finite(p[i].y) || !geom::is_finite(p[i].z))
            return false;
    return true;
}

face_cut_result by_rules(Vector* poly, int n, bool fan, std::vector<int>* tri, rule_scratch* s,
                         face_verdict verdict, const std::atomic<bool>* stop = nullptr)
{
    // The scratch list is reused between faces, so it is refilled with 0 to n - 1 each time.
    s->corner.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s->corner[static_cast<std::size_t>(i)] = i;
    const int left = cut_face(poly, s->corner.data(), n, fan, tri, stop);
    return face_cut_result{left, verdict, false};
}

face_cut_result by_robust(const Vector* pts, int n, bool delaunay, bool fan, std::vector<int>* tri,
                          face_verdict verdict, const std::atomic<bool>* stop)
{
    const robust_outcome r = robust_cut(pts, n, nullptr, 0, delaunay, fan, tri, stop);
    return face_cut_result{r.left, verdict, r.whole};
}

}  // namespace

bool face_rule_named(const char* name, face_rule* rule)
{
    static const struct {
        const char* name;
        face_rule rule;
    } names[] = {{"exact", face_rule::exact}, {"valid", face_rule::valid}, {"robust", face_rule::robust},
                 {"delaunay", face_rule::delaunay}};
    for (const auto& n : names)
        if (std::strcmp(name, n.name) == 0) {
            *rule = n.rule;
            return true;
        }
    // An unknown name leaves *rule as it was.
    return false;
}

face_cut_result cut_face_by_rule(face_rule rule, Vector* poly, const Vector* judged, int n, bool fan,
                                 std::vector<int>* tri, rule_scratch* s, const std::atomic<bool>* stop)
{
    // The robust cut requires finite coordinates, so such faces go to the exact rules whatever
    // rule was asked for.
    if (rule == face_rule::exact || n < 3 || !finite_corners(poly, n) || (judged && !finite_corners(judged, n)))
        return by_rules(poly, n, fan, tri, s, face_verdict::rules, stop);
    if (!judged)
        judged = poly;
    if (rule != face_rule::valid)
        return by_robust(judged, n, rule == face_rule::delaunay, fan, tri, face_verdict::robust, stop);
    if (n > valid_rules_most_corners)
        return by_robust(judged, n, false, fan, tri, face_verdict::too_large, stop);

    // The face in its plane before the rules edit poly, which may be
    // judged; project_ring's plane, asked about its area only where the
    // face is not simple in the first.
    s->plane.resize(static_cast<std::size_t>(n));
    geom::plane_point* plane = s->plane.data();
    int axes[3];
    geom::plane_axes(judged, n, axes);
    geom::project_to_plane(judged, n, axes[0], plane);
    int turning = geom::simple_ring_orientation(plane, n);
    if (turning == 0 && geom::ring_orientation(plane, n) == 0) {
        geom::project_ring(judged, n, n, plane);
        turning = geom::simple_ring_orientation(plane, n);
    }
    // Marks where this face's triangles begin: if *tri grows from 30 entries to 36, the check
    // below reads two triangles from entry 30.
    const std::size_t first = tri->size();
    face_cut_result rules = by_rules(poly, n, fan, tri, s, face_verdict::rules);
    // Without a turning there is nothing to check against, so the rules' triangles stay, with
    // valid false.
    if (turning == 0) {
        rules.verdict = face_verdict::not_simple;
        return rules;
    }
    if (rules.left == 0 && geom::triangles_turn(plane, tri->data() + first, (tri->size() - first) / 3, turning)) {
        rules.valid = true;
        return rules;
    }
    // Drops only the rejected triangles; those of earlier faces stay. The fallback takes plane,
    // not poly, which the rules may have edited.
    tri->resize(first);
    const robust_outcome r = robust_cut_in_plane(plane, n, nullptr, 0, false, fan, tri);
    return face_cut_result{r.left, rules.left > 0 ? face_verdict::left_over : face_verdict::folded, r.whole};
}
