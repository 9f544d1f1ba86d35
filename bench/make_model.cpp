// Writes a repeatable polygon model for the whole-command benchmark.
//
//   make_model OUT.obj FACES GROUPS MIX SEED [VERTICES]
//
// MIX is "mixed" (triangles, quads and polygons of 5 to 15 corners: convex,
// notched and star shaped) or "triangles". VERTICES defaults to 9999.
// "standard" writes the mixed faces as a modelling tool would: a texture
// coordinate for every vertex and a normal for every tile ("vt", "vn"),
// entries v/vt/vn, a "usemtl" and "s" after each "g", and no limit on the
// vertices, which default to one per face; neighbouring faces share tiles,
// as the faces of a real mesh share their vertices.
// On success one line goes to standard output:
//   faces F corners C triangles T vertices V groups G
// where T is the sum over the faces of (corners - 2), the number of triangles
// any correct triangulation of the model yields.
//
// The vertices are laid out as small flat "tiles", each a ring of corners in
// its own oblique plane, alternating between an outer and an inner radius.
// A face takes one tile and some of its ring corners in ring order. As long
// as no two consecutive picked corners are half a turn apart, the polygon
// winds once around the tile centre, so it is star shaped about the centre
// and therefore simple; it lies in the tile's plane by construction. Picking
// only outer corners gives a convex polygon, a few inner ones cut notches,
// many inner ones give a star. Every tile is checked for corner triples that
// come close to a line, so every face is in general position.
//
// Faces, vertices and groups draw from separate random streams: the same
// seed gives the same faces whatever the number of groups.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ring_max = 16;       // corners per tile; a face uses at most 15
constexpr int polygon_max = 15;
constexpr double two_pi = 6.283185307179586;

struct Random {
    std::uint64_t state;
};

// splitmix64: small, fast and the same on every platform, unlike the
// standard library's distributions.
std::uint64_t random_next(Random* r)
{
    r->state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = r->state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double random_unit(Random* r)  // [0, 1)
{
    return static_cast<double>(random_next(r) >> 11) * 0x1.0p-53;
}

int random_below(Random* r, int n)
{
    return static_cast<int>(random_unit(r) * n);
}

struct Point {
    double x;
    double y;
    double z;
};

struct Tile {
    int first;  // 0-based number of its first vertex
    int count;  // ring corners; even positions are outer, odd ones inner
    Point normal;
};

struct Model {
    std::vector<Point> vertices;
    std::vector<Tile> tiles;
};

struct Totals {
    long long faces;
    long long corners;
    long long triangles;
    int groups_seen;
};

// The text "%.6f" writes is what every reader sees, so the checks below work
// on the rounded coordinates.
double round_to_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtod(text, nullptr);
}

Point point_sub(const Point* a, const Point* b)
{
    return Point{a->x - b->x, a->y - b->y, a->z - b->z};
}

double point_length(const Point* a)
{
    return std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z);
}

// Distance of the farthest of the three points from the line through the
// other two: twice the area over the longest side.
double triple_height(const Point* a, const Point* b, const Point* c)
{
    Point ab = point_sub(b, a);
    Point ac = point_sub(c, a);
    Point bc = point_sub(c, b);
    Point n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
    double longest = std::max({point_length(&ab), point_length(&ac), point_length(&bc)});
    return point_length(&n) / longest;
}

void random_direction(Point* out, Random* r)
{
    for (;;) {
        Point p{2 * random_unit(r) - 1, 2 * random_unit(r) - 1, 2 * random_unit(r) - 1};
        double len = point_length(&p);
        if (len > 0.1 && len <= 1) {
            *out = Point{p.x / len, p.y / len, p.z / len};
            return;
        }
    }
}

// Lays out one tile's ring in a random oblique plane, drawing again until no
// three corners come near a line (within 0.8% of the outer radius). Inner
// radii between 0.26 and 0.40 of the outer one make deep stars and let about
// one draw in three pass; near one half, chords between outer corners run
// through inner corners and almost no draw would.
void make_tile(Point* ring, Point* normal_out, int count, Random* r)
{
    for (;;) {
        Point centre{200 * random_unit(r) - 100, 200 * random_unit(r) - 100, 200 * random_unit(r) - 100};
        Point normal;
        random_direction(&normal, r);
        *normal_out = normal;
        // u and v span the plane: any vector not along the normal, made
        // orthogonal to it, then the cross product.
        Point seed = std::fabs(normal.x) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
        double d = seed.x * normal.x + seed.y * normal.y + seed.z * normal.z;
        Point u{seed.x - d * normal.x, seed.y - d * normal.y, seed.z - d * normal.z};
        double ulen = point_length(&u);
        u = Point{u.x / ulen, u.y / ulen, u.z / ulen};
        Point v{normal.y * u.z - normal.z * u.y, normal.z * u.x - normal.x * u.z,
                normal.x * u.y - normal.y * u.x};

        double outer = 1 + 3 * random_unit(r);
        double inner = outer * (0.26 + 0.14 * random_unit(r));
        for (int i = 0; i < count; ++i) {
            // A jitter of at most a fifth of a step keeps the ring order.
            double angle = two_pi * (i + 0.4 * random_unit(r) - 0.2) / count;
            double radius = i % 2 == 0 ? outer : inner;
            double a = radius * std::cos(angle);
            double b = radius * std::sin(angle);
            ring[i] = Point{round_to_text(centre.x + a * u.x + b * v.x),
                            round_to_text(centre.y + a * u.y + b * v.y),
                            round_to_text(centre.z + a * u.z + b * v.z)};
        }

        bool general = true;
        for (int i = 0; i < count && general; ++i)
            for (int j = i + 1; j < count && general; ++j)
                for (int k = j + 1; k < count && general; ++k)
                    general = triple_height(&ring[i], &ring[j], &ring[k]) > 0.008 * outer;
        if (general)
            return;
    }
}

void make_vertices(Model* model, int vertex_count, Random* r)
{
    Point ring[ring_max];
    int left = vertex_count;
    while (left > 0) {
        // Never leave fewer than three corners for the last tile.
        int count = left <= ring_max ? left : (left - ring_max < 3 ? left - 3 : ring_max);
        Point normal;
        make_tile(ring, &normal, count, r);
        model->tiles.push_back(Tile{static_cast<int>(model->vertices.size()), count, normal});
        model->vertices.insert(model->vertices.end(), ring, ring + count);
        left -= count;
    }
}

// Largest step, in ring positions, between consecutive picked corners,
// counting the step from the last back to the first.
int widest_gap(const int* picked, int n, int count)
{
    int widest = picked[0] + count - picked[n - 1];
    for (int i = 1; i < n; ++i)
        widest = std::max(widest, picked[i] - picked[i - 1]);
    return widest;
}

// Picks n distinct ring positions, sorted: `from_outer` of them among the
// outer positions and the rest among the inner ones, redrawn until the
// polygon winds around the tile centre. A limit of 3/8 of the ring keeps
// every step below 144 degrees even with the jitter.
void pick_corners(int* picked, int n, int from_outer, int count, Random* r)
{
    int outer[ring_max];
    int inner[ring_max];
    int outer_count = 0;
    int inner_count = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            outer[outer_count++] = i;
        else
            inner[inner_count++] = i;
    }
    int limit = std::max(1, count * 3 / 8);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Partial shuffles draw the subsets.
        for (int i = 0; i < from_outer; ++i)
            std::swap(outer[i], outer[i + random_below(r, outer_count - i)]);
        for (int i = 0; i < n - from_outer; ++i)
            std::swap(inner[i], inner[i + random_below(r, inner_count - i)]);
        std::copy(outer, outer + from_outer, picked);
        std::copy(inner, inner + (n - from_outer), picked + from_outer);
        std::sort(picked, picked + n);
        if (widest_gap(picked, n, count) <= limit)
            return;
    }
    // Evenly spread positions always qualify.
    for (int i = 0; i < n; ++i)
        picked[i] = i * count / n;
}

// Chooses the corners of one face of the mixed model; returns their number.
int mixed_face(int* picked, int count, Random* r)
{
    int outer_count = (count + 1) / 2;
    int inner_count = count / 2;
    double kind = random_unit(r);
    int n;
    int from_outer;
    if (kind < 0.50) {
        // Any three distinct corners of a tile make a proper triangle.
        n = 3;
        from_outer = -1;
    } else if (kind < 0.70) {
        n = 4;
        from_outer = -1;
    } else {
        n = 5 + random_below(r, polygon_max - 5 + 1);
        int pattern = random_below(r, 3);
        if (pattern == 0)  // convex: outer corners only
            from_outer = n;
        else if (pattern == 1)  // notched: one or two inner corners
            from_outer = n - 1 - random_below(r, 2);
        else  // star: mostly inner and outer alternating
            from_outer = (n + 1) / 2;
    }
    n = std::min(n, count);
    if (from_outer < 0)
        from_outer = std::min(outer_count, random_below(r, n + 1));
    // Keep within what the tile holds.
    from_outer = std::clamp(from_outer, n - inner_count, outer_count);
    pick_corners(picked, n, from_outer, count, r);
    return n;
}

int triangle_face(int* picked, int count, Random* r)
{
    int positions[ring_max];
    for (int i = 0; i < count; ++i)
        positions[i] = i;
    for (int i = 0; i < 3; ++i)
        std::swap(positions[i], positions[i + random_below(r, count - i)]);
    std::copy(positions, positions + 3, picked);
    std::sort(picked, picked + 3);
    return 3;
}

void append_number(std::string* out, long long value)
{
    char text[24];
    int len = 0;
    do {
        text[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (len > 0)
        out->push_back(text[--len]);
}

void flush_text(std::string* text, std::FILE* out)
{
    std::fwrite(text->data(), 1, text->size(), out);
    text->clear();
}

void write_vertices(std::FILE* out, const Model* model, bool standard)
{
    for (const Point& p : model->vertices)
        std::fprintf(out, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    if (!standard)
        return;
    // Each ring corner's place around its tile as a texture coordinate.
    for (const Tile& t : model->tiles)
        for (int i = 0; i < t.count; ++i)
            std::fprintf(out, "vt %.4f %.4f\n", 0.5 + 0.5 * std::cos(two_pi * i / t.count) * (i % 2 ? 0.5 : 1),
                         0.5 + 0.5 * std::sin(two_pi * i / t.count) * (i % 2 ? 0.5 : 1));
    for (const Tile& t : model->tiles)
        std::fprintf(out, "vn %.4f %.4f %.4f\n", t.normal.x, t.normal.y, t.normal.z);
}

// Faces come in runs, each opened by a "g" line. The first runs open the
// groups in order; later runs reopen groups at random, so every group comes
// back several times along the file.
void write_faces(Totals* totals, std::FILE* out, const Model* model, long long faces, int groups,
                 bool triangles_only, bool standard, Random* face_random, Random* group_random)
{
    long long runs = std::max<long long>(faces / 250, groups);
    runs = std::min(runs, faces);
    std::vector<bool> seen(groups, false);
    std::string text;
    int picked[ring_max];
    for (long long run = 0; run < runs; ++run) {
        int group = run < groups ? static_cast<int>(run) : random_below(group_random, groups);
        if (!seen[group]) {
            seen[group] = true;
            ++totals->groups_seen;
        }
        text += "g group_";
        append_number(&text, group + 1);
        text += standard ? "\nusemtl material_" : "\n";
        if (standard) {
            append_number(&text, group % 8 + 1);
            text += "\ns 1\n";
        }
        long long end = (run + 1) * faces / runs;
        for (long long f = run * faces / runs; f < end; ++f) {
            const int tiles = static_cast<int>(model->tiles.size());
            const Tile* tile = &model->tiles[standard ? static_cast<int>(f * tiles / faces)
                                                      : random_below(face_random, tiles)];
            int n = triangles_only ? triangle_face(picked, tile->count, face_random)
                                   : mixed_face(picked, tile->count, face_random);
            // Either winding, starting at any corner.
            bool reversed = random_below(face_random, 2) == 1;
            int start = random_below(face_random, n);
            text += 'f';
            for (int i = 0; i < n; ++i) {
                int k = (start + i) % n;
                long long number = tile->first + picked[reversed ? n - 1 - k : k] + 1;
                for (int part = 0; part < 3; ++part) {
                    text += part == 0 ? ' ' : '/';
                    // The normal is the tile's; vertex and texture share numbers.
                    append_number(&text, standard && part == 2 ? tile - model->tiles.data() + 1 : number);
                }
            }
            text += '\n';
            ++totals->faces;
            totals->corners += n;
            totals->triangles += n - 2;
        }
        if (text.size() > (1u << 20))
            flush_text(&text, out);
    }
    flush_text(&text, out);
}

bool parse_count(long long* out, const char* text, long long low, long long high)
{
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    long long faces = 0;
    long long groups = 0;
    long long seed = 0;
    long long vertex_count = 9999;
    bool ok = argc == 6 || argc == 7;
    ok = ok && parse_count(&faces, argv[2], 1, 100000000);
    ok = ok && parse_count(&groups, argv[3], 1, 1000000);
    ok = ok && (std::strcmp(argv[4], "mixed") == 0 || std::strcmp(argv[4], "triangles") == 0 ||
                std::strcmp(argv[4], "standard") == 0);
    ok = ok && parse_count(&seed, argv[5], 0, INT64_MAX);
    const bool standard = ok && std::strcmp(argv[4], "standard") == 0;
    if (standard)
        vertex_count = std::max(faces, 16LL);
    // A model of the dialect holds at most 32767 vertices; a standard one
    // as many as the faces' numbers can name.
    ok = ok && (argc == 6 || parse_count(&vertex_count, argv[6], 3, standard ? 100000000 : 32767));
    if (!ok) {
        std::fprintf(stderr, "usage: make_model OUT.obj FACES GROUPS mixed|triangles|standard SEED [VERTICES]\n");
        return 2;
    }
    bool triangles_only = std::strcmp(argv[4], "triangles") == 0;

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint64_t base = static_cast<std::uint64_t>(seed);
    Random vertex_random{base ^ 0x76657274696365ull};
    Random face_random{base ^ 0x6661636573ull};
    Random group_random{base ^ 0x67726f757073ull};

    Model model;
    make_vertices(&model, static_cast<int>(vertex_count), &vertex_random);
    Totals totals{};
    write_vertices(out, &model, standard);
    write_faces(&totals, out, &model, faces, static_cast<int>(groups), triangles_only, standard, &face_random,
                &group_random);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("faces %lld corners %lld triangles %lld vertices %zu groups %d\n", totals.faces,
                totals.corners, totals.triangles, model.vertices.size(), totals.groups_seen);
    return 0;
}
