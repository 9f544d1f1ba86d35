#pragma once

#include "geometry/plane_projection.h"
#include "geometry/vector.h"

#include <atomic>
#include <vector>

// One face cut by the rule asked for: the rounding rules (face_cut.h), the
// robust cut (robust_cut.h), or the rules' triangles where they are a valid
// triangulation and the robust cut where they are not.

enum class face_rule { exact, valid, robust, delaunay };

// The rule of that name ("exact", "valid", "robust", "delaunay") in *rule;
// false for any other.
bool face_rule_named(const char* name, face_rule* rule);

// The faces the rules may cut under `valid`: the largest polygon the
// triangle stage's own files can hold.
constexpr int valid_rules_most_corners = 17;

// How a face came to its triangles.
enum class face_verdict {
    rules,       // the rules' triangles (exact asked, or valid and they are)
    not_simple,  // valid: not simple in its plane, so the rules' kept
    folded,      // valid: the rules' triangles fold; the robust cut's
    left_over,   // valid: the rules leave corners over; the robust cut's
    too_large,   // valid: too many corners for the rules; the robust cut's
    robust,      // robust or delaunay asked
};

struct face_cut_result {
    int left;              // corners left over (written as a fan with fan)
    face_verdict verdict;
    bool valid;            // the cut is a valid triangulation in the plane
};

// What a caller keeps from face to face, so as not to allocate for each.
struct rule_scratch {
    std::vector<int> corner;
    std::vector<geom::plane_point> plane;
};

// Cuts the face poly[0, n) by the rule, appending each triangle's corner
// numbers (0 to n - 1) to *tri. The rules cut poly itself, which they edit;
// validity is judged and the robust cut made on judged[0, n) (the corners as
// other readers take them: the same as poly where null). A face with a
// corner that is not a finite number is cut by the rules whatever the rule.
// With fan, the corners a cut leaves over are written as a fan. With stop
// (not null), the cut of a large face, by the rules or robust, ends before
// its next ear once *stop is true (face_cut.h, robust_cut.h); the caller
// then drops what was cut.
face_cut_result cut_face_by_rule(face_rule rule, Vector* poly, const Vector* judged, int n, bool fan,
                                 std::vector<int>* tri, rule_scratch* s, const std::atomic<bool>* stop = nullptr);
