#pragma once

// ZOBRIX as a library: polygons cut into triangles by ear clipping in three
// dimensions, the same triangles, bit for bit, on every platform and
// whatever floating-point environment the caller has set; and the zobrix
// command's whole run. C++20; link zobrix::zobrix (CMake) or `pkg-config
// --libs zobrix`.

#include <atomic>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#if defined(_WIN32) && defined(ZOBRIX_BUILDING_SHARED)
#define ZOBRIX_API __declspec(dllexport)
#elif defined(_WIN32) && defined(ZOBRIX_USING_SHARED)
#define ZOBRIX_API __declspec(dllimport)
#elif defined(__GNUC__)
#define ZOBRIX_API __attribute__((visibility("default")))
#else
#define ZOBRIX_API
#endif

namespace zobrix {

struct point {
    float x, y, z;
};

struct triangle {
    int a, b, c;  // corner numbers into the polygon (or the mesh's corners) given
};

// How a polygon is cut.
//  exact:    the rounding rules of the zobrix command, as its triangle stage
//            cuts (the triangles may fold where the rules do).
//  valid:    for a polygon of at most 17 corners without holes, the exact
//            rule's triangles whenever they are a valid triangulation of the
//            polygon in its plane; otherwise the robust cut. A polygon that
//            is not simple in its plane keeps the exact rule's triangles.
//  robust:   ear clipping decided by exact predicates on the corners'
//            floats, in the plane onto which the polygon projects best:
//            every polygon simple in that plane, holes included, is cut
//            into n + 2h - 2 triangles of its orientation, none of zero
//            area, none overlapping, every corner used.
//  delaunay: the robust cut with its inner edges flipped until every one
//            is locally Delaunay (the constrained Delaunay triangulation).
enum class cut_rule { exact, valid, robust, delaunay };

// The rule of that name ("exact", "valid", "robust", "delaunay") in *rule;
// false, and *rule unchanged, for any other name.
ZOBRIX_API bool cut_rule_named(const std::string& name, cut_rule* rule);

// The triangles the command cuts this polygon into, in its order: each
// triangle's corners in the polygon's own order. Any number of corners (the
// files' limit of 17 is the command's, not the cutter's); cutting n corners
// takes time of the order of n^2 (docs/large-polygons.md gives figures).
// Fewer than three corners give none; a
// polygon with no ear left (its corners on a line, say) gives fewer than
// n - 2 triangles. A corner that is not a finite number (NaN, an infinity)
// makes no ear: such a polygon of more than three corners gives no
// triangle, one of three gives its three corners, as the command cuts it.
ZOBRIX_API std::vector<triangle> cut_polygon(std::span<const point> corners);

// A polygon with holes cut by the rule given. corners holds the outline's
// corners, then each hole's; hole_starts the number of each hole's first
// corner, increasing (empty: no hole). The triangles number the corners in
// that list. Holes are cut by the robust and delaunay rules (valid takes
// the robust cut for a polygon with holes; exact ignores them). A ring of
// fewer than three corners is left out. A corner that is not a finite
// number makes every rule cut the outline alone as exact does. Throws
// std::invalid_argument when hole_starts is not increasing within corners.
ZOBRIX_API std::vector<triangle> cut_polygon(std::span<const point> corners, std::span<const int> hole_starts,
                                             cut_rule rule);

// The same, stopped when stop is not null and *stop turns true (set from
// another thread, a signal watcher say): the exact rule's cut ends before
// its next ear (within milliseconds of the flag, whatever the polygon's
// size), and no triangle at all is returned. The robust and delaunay
// cuts are not stopped part way: they run to the end, which takes a second
// or more only from about 100,000 corners.
ZOBRIX_API std::vector<triangle> cut_polygon(std::span<const point> corners, std::span<const int> hole_starts,
                                             cut_rule rule, const std::atomic<bool>* stop);

// A mesh's faces cut as cut_polygon cuts each one, on every core. vertices
// holds the positions; face_sizes the corner count of each face, in order;
// corners every face's vertex numbers (from 0), face after face. Each
// triangle's three numbers index corners itself, not the vertices, so that
// a caller finds every corner's vertex, texture coordinate and normal in
// its own lists. The triangles come face by face, in the faces' order, each
// face's as cut_polygon gives them. With fan_leftovers, a face that the cut
// cannot use up (corners on a line, repeated corners, some twisted faces)
// also gets the corners left over as a fan from the first of them, so that
// every face of n >= 3 corners gives n - 2 triangles; without it such a face
// gives only the triangles cut. Throws std::invalid_argument when a face
// size is negative, the sizes do not add up to corners.size(), or a corner
// names no vertex; std::bad_alloc when memory runs out. The caller's
// floating-point environment is kept, as by cut_polygon.
ZOBRIX_API std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                           std::span<const int> corners, bool fan_leftovers = true);

// The same with the rule given (the form above takes cut_rule::valid). With
// fan_leftovers, a face no rule cuts to the end also gets its corners left
// over as a fan. Both forms cut the vertices as given: see
// cut_options::as_command for the floats zobrix-triangulate cuts.
ZOBRIX_API std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                           std::span<const int> corners, cut_rule rule,
                                           bool fan_leftovers = true);

// A coordinate as zobrix's triangle stage, and so zobrix-triangulate's
// rules, see it: written with "%f" (six decimals) into the polygon file and
// read back as the nearest float. A float read from a text of at most six
// decimals, or one of 16 or more in magnitude (its spacing then above a
// millionth), comes back unchanged; others move by up to half a millionth.
// Not a number stays not a number, an infinity itself.
ZOBRIX_API float round_as_polygon_file(float value);

// All of cut_faces' choices, for the form that takes them together.
struct cut_options {
    cut_rule rule = cut_rule::valid;
    bool fan_leftovers = true;
    // Cut as zobrix-triangulate cuts the model file the vertices were read
    // from (each coordinate the float nearest its text, as strtof reads
    // it): the exact rule's cut is made on the vertices rounded by
    // round_as_polygon_file, as the command's rules see them, while
    // validity is judged and the robust cut made on the vertices as given,
    // as the command does on the floats of the model's text. Without it,
    // every rule cuts the vertices as given, which differ from the
    // command's cut wherever a coordinate's text has more than six
    // decimals and the rounding changes an ear (4.8 % of one scanned
    // model's faces; both cuts are valid).
    bool as_command = false;
    // When not null and it turns true (set from another thread, a signal
    // watcher say), the threads stop at the next block of faces (some
    // thousand corners), a large face cut by the exact rule before its next
    // ear, and cut_faces returns no triangle at all.
    const std::atomic<bool>* stop = nullptr;
};

ZOBRIX_API std::vector<triangle> cut_faces(std::span<const point> vertices, std::span<const int> face_sizes,
                                           std::span<const int> corners, const cut_options& options);

// Whether p lies inside the polygon: its angle sum seen from p exceeds pi,
// as the cutter decides it.
ZOBRIX_API bool inside_polygon(std::span<const point> polygon, const point& p);

// The command's whole run, as `zobrix model [triangle_file]` does it (an
// empty triangle_file: the default name); console text to `console`, and
// the notes the command writes to standard error beside it (the system's
// reason a file could not be opened, say) to standard error; both nowhere
// when `console` is null (the run is the same, silent); the exit status.
ZOBRIX_API int convert(const std::string& model, const std::string& triangle_file, std::FILE* console);
// The same, stopped when *stop is set from another thread: the run ends
// before the next piece of the model is written, status 1, nothing told,
// and no file put in place.
ZOBRIX_API int convert(const std::string& model, const std::string& triangle_file, std::FILE* console,
                       const std::atomic<bool>* stop);

// zobrix-triangulate's whole run, as `zobrix-triangulate model [output]`
// does it (an empty output: the default name, model_tri.obj; "-": standard
// output; a name ending in .glb or .gltf: glTF), with --only-cut when
// only_cut is set; console text to `console` (null: none); the exit status.
ZOBRIX_API int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console,
                               bool only_cut = false);

// The same with --rule: the form above cuts by cut_rule::valid.
ZOBRIX_API int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console,
                               bool only_cut, cut_rule rule);

// The same, stopped when *stop (not null) turns true, set from another
// thread (a signal watcher, say): the run then ends at the next chunk of the
// model's second reading (at most 256 KiB of its text), or at the end of
// the first, with status 1 and nothing more told on the console: no file is
// put in place, the output's earlier file is as it was.
ZOBRIX_API int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console,
                               bool only_cut, cut_rule rule, const std::atomic<bool>* stop);

// The library's version, "1.4.0" say.
ZOBRIX_API const char* version();

}  // namespace zobrix
