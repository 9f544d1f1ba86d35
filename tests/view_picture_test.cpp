// The viewer's parts in process: reading the triangle text, names, XML
// text, and what the picture draws in which order.

#include "view/overlap_order.h"
#include "view/picture_name.h"
#include "view/triangle_text.h"
#include "view/view_geometry.h"
#include "view/view_picture.h"
#include "view/xml_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct line_case {
    std::string line;
    view_line kind;
};

TEST(ViewText, WhatALineIs)
{
    const std::vector<line_case> cases = {
        {"", view_line::blank},
        {" \t ", view_line::blank},
        {"front", view_line::name},
        {"  front  ", view_line::name},
        {"12", view_line::name},  // a group may be named by digits
        {"0 0 0 1 0 0 0 1 0", view_line::triangle},
        {"0.000000 0.000000 0.000000 1.500000 0.000000 0.000000 1.500000 2.000000 0.000000 ",
         view_line::triangle},
        {"\t-1e3 +2 .5 1. 0x1p3 1e 3 4 5\t", view_line::triangle},  // as "%f" reads each
        {"inf nan 0 0 0 0 0 0 0", view_line::triangle},             // read, left out later
        {"front door", view_line::bad},
        {"0 0 0 1 0 0 0 1", view_line::bad},
        {"0 0 0 1 0 0 0 1 0 0", view_line::bad},
        {"0 0 0 1 0 0 0 1 x", view_line::bad},
        {"0 0 0 1 0 0 0 1 1,5", view_line::bad},  // "%f" would take the 1 alone
        {"0 0 0 1 0 0 0 1 --3", view_line::bad},
        {"0 0 0 1 0 0 0 1 infin", view_line::bad},
    };
    for (const line_case& c : cases) {
        std::string_view name;
        float xyz[9];
        EXPECT_EQ(classify_view_line(c.line, &name, xyz), c.kind) << '"' << c.line << '"';
    }
    std::string_view name;
    float xyz[9];
    ASSERT_EQ(classify_view_line("  front  ", &name, xyz), view_line::name);
    EXPECT_EQ(name, "front");
    ASSERT_EQ(classify_view_line("\t-1e3 +2 .5 1. 0x1p3 1e 3 4 5", &name, xyz), view_line::triangle);
    const float want[9] = {-1000, 2, 0.5f, 1, 8, 1, 3, 4, 5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(xyz[i], want[i]) << i;
}

view_model read_text(const std::string& text)
{
    line_reader in;
    reader_from_memory(&in, text.data(), text.size());
    view_model m;
    EXPECT_TRUE(read_triangle_text(&m, &in));
    reader_close(&in);
    return m;
}

TEST(ViewText, GroupsInFileOrderAndRepeatedSectionsMerged)
{
    const std::string t = "0 0 0 1 0 0 0 1 0\n";
    view_model m = read_text(t + "roof\n" + t + t + "wall\n" + "inf 0 0 1 0 0 0 1 0\n" + "roof\n" + t +
                             "bad line\n" + "empty\n" + std::string("wall\0ignored after a NUL\n", 25) + t);
    ASSERT_EQ(m.groups.size(), 4u);
    EXPECT_FALSE(m.groups[0].named);
    EXPECT_EQ(m.groups[0].triangles, 1);
    EXPECT_EQ(m.groups[1].name, "roof");
    EXPECT_EQ(m.groups[1].triangles, 3);
    EXPECT_EQ(m.groups[2].name, "wall");
    EXPECT_EQ(m.groups[2].triangles, 1);
    EXPECT_EQ(m.groups[3].name, "empty");
    EXPECT_EQ(m.groups[3].triangles, 0);
    EXPECT_EQ(m.triangle_lines, 6);
    EXPECT_EQ(m.not_finite, 1);
    EXPECT_EQ(m.triangles.size(), 5u);
    EXPECT_EQ(m.bad_lines, 1);
    ASSERT_EQ(m.bad_line_numbers.size(), 1u);
    EXPECT_EQ(m.bad_line_numbers[0], 9);
    EXPECT_EQ(m.triangles.back().group, 2u);
}

struct xml_case {
    std::string text;
    std::size_t max;
    std::string want;
};

TEST(ViewText, XmlText)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<xml_case> cases = {
        {"front", 100, "front"},
        {"a&b<c>\"d'", 100, "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\xA0", 100, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\xA0"},
        {std::string("\x01\x1F\x7F", 3), 100, fffd + fffd + "\x7F"},  // DEL is allowed in XML 1.0
        {"\xFF\xFE", 100, fffd + fffd},
        {"\xC3", 100, fffd},                       // cut short
        {"\xC0\xAF", 100, fffd + fffd},            // overlong
        {"\xED\xA0\x80", 100, fffd + fffd + fffd},  // a surrogate
        {"\xEF\xBF\xBE", 100, fffd + fffd + fffd},  // U+FFFE
        {"\xF4\x90\x80\x80", 100, fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"abcdef", 3, "abc\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},  // cut between characters
        {"abc", 3, "abc"},
    };
    for (const xml_case& c : cases) {
        std::string out;
        bool cut = append_xml_text(&out, c.text, c.max);
        EXPECT_EQ(out, c.want) << c.text;
        EXPECT_EQ(cut, c.want.size() >= 3 && c.want.compare(c.want.size() - 3, 3, "\xE2\x80\xA6") == 0) << c.text;
    }
}

struct picture_name_case {
    const char* arg;
    const char* want;
};

TEST(ViewText, DefaultPictureName)
{
    const std::vector<picture_name_case> cases = {
        {"house.raw", "house.svg"},
        {"house", "house.svg"},
        {"a.v2.raw", "a.v2.svg"},
        {"dir.v1/house", "dir.v1/house.svg"},
        {"../x.y/house.raw", "../x.y/house.svg"},
#ifdef _WIN32
        {"dir.v1\\house", "dir.v1\\house.svg"},
        {"c:house", "c:house.svg"},
#else
        {"dir.v1\\house", "dir.svg"},  // a backslash is a name's own byte here
        {"c:house", "c:house.svg"},
#endif
    };
    for (const picture_name_case& c : cases)
        EXPECT_EQ(default_picture_name(c.arg), c.want) << c.arg;
    EXPECT_EQ(given_picture_name("dir.v1/pic"), "dir.v1/pic.svg");
    EXPECT_EQ(given_picture_name("pic.png"), "pic.png");
    EXPECT_TRUE(named_as_triangle_file("x/b.RaW"));
    EXPECT_FALSE(named_as_triangle_file("b.raw.svg"));
    EXPECT_FALSE(named_as_triangle_file("raw"));
}

view_triangle tri(std::initializer_list<float> corners, std::uint32_t group = 0)
{
    view_triangle t{};
    int i = 0;
    for (float v : corners)
        t.corner[i++] = v;
    t.group = group;
    return t;
}

view_model model_of(const std::vector<view_triangle>& triangles)
{
    view_model m{};
    m.groups.push_back(view_group{"g", true, static_cast<long long>(triangles.size())});
    m.triangles = triangles;
    return m;
}

// A floor and a wall meeting at a corner, whose centres are at the same
// depth: drawn by centres alone, the floor (later in the file) would cover
// the wall in front of it.
TEST(ViewPicture, OverlappingFacesByTheirDepthWhereTheyOverlap)
{
    view_model m = model_of({
        tri({0, 0, 0, 1.5f, 0, 0, 1.5f, 2, 0}),  // the wall at the front
        tri({0, 0, 0, 4, 0, -3, 4, 0, 0}),       // the floor behind it
    });
    const view_frame iso{view_side::iso, 1, 0, 0};
    ASSERT_EQ(triangle_depth(&iso, &m.triangles[0]), triangle_depth(&iso, &m.triangles[1]));
    view_picture p;
    build_picture(&p, &m, view_triangle_limit, view_side::iso);
    ASSERT_EQ(p.shapes.size(), 2u);
    EXPECT_EQ(p.shapes[0].triangle, 1u);
    EXPECT_EQ(p.shapes[1].triangle, 0u);
}

TEST(ViewPicture, TrianglesWithoutAreaAreEdges)
{
    view_model m = model_of({
        tri({0, 0, 0, 1, 1, 1, 2, 2, 2}),
        tri({0.1f, 0.2f, 0, 0.3f, 0.6f, 0, 0.7f, 1.4f, 0}),  // on a line as written
        tri({5, 5, 5, 5, 5, 5, 5, 5, 5}),
        tri({0, 0, 0, 1, 0, 0, 0, 1e-3f, 0}),  // thin, but a triangle
    });
    view_picture p;
    build_picture(&p, &m, view_triangle_limit, view_side::iso);
    EXPECT_EQ(p.without_area, 3);
    ASSERT_EQ(p.shapes.size(), 4u);
    for (const view_shape& s : p.shapes)
        EXPECT_EQ(s.kind, s.triangle == 3 ? view_shape_kind::triangle : view_shape_kind::edges) << s.triangle;
}

// Any finite coordinates, the largest floats and the smallest included,
// land inside the model's part of the picture.
TEST(ViewPicture, ExtremeCoordinatesFitThePicture)
{
    const float big = 3.4e38f, tiny = 1e-44f;
    const std::vector<std::vector<view_triangle>> models = {
        {tri({-big, -big, -big, big, big, big, big, -big, big})},
        {tri({0, 0, 0, tiny, 0, 0, 0, tiny, 0})},
        {tri({1e6f, 1e6f, 1e6f, 1e6f + 0.125f, 1e6f, 1e6f, 1e6f, 1e6f + 0.125f, 1e6f})},
        {tri({7, 7, 7, 7, 7, 7, 7, 7, 7})},
    };
    for (const std::vector<view_triangle>& triangles : models) {
        view_model m = model_of(triangles);
        view_picture p;
        build_picture(&p, &m, view_triangle_limit, view_side::iso);
        for (const view_triangle& t : m.triangles) {
            double px[3], py[3];
            place_triangle(&p.frame, &t, px, py);
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(px[c] >= model_left - 1e-6 && px[c] <= model_left + model_width + 1e-6) << px[c];
                EXPECT_TRUE(py[c] >= model_top - 1e-6 && py[c] <= model_top + model_height + 1e-6) << py[c];
            }
        }
    }
}

std::vector<view_triangle> random_triangles(std::size_t n, float size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(-100, 100), off(-size, size);
    std::vector<view_triangle> out;
    for (std::size_t i = 0; i < n; ++i) {
        float x = at(rng), y = at(rng), z = at(rng);
        out.push_back(tri({x, y, z, x + off(rng), y + off(rng), z + off(rng), x + off(rng), y + off(rng),
                           z + off(rng)},
                          static_cast<std::uint32_t>(i % 3)));
    }
    return out;
}

// Past the limit the picture holds no more shapes than the limit, each
// triangle at most once as a shape of its own, and the cells are drawn back
// to front (triangles are reordered where they overlap).
TEST(ViewPicture, PastTheLimitTheShapesStayWithinIt)
{
    struct thinning_case {
        std::size_t triangles;
        float size;
        std::size_t limit;
    };
    const std::vector<thinning_case> cases = {
        {5000, 0.05f, 4000},  // below a pixel: squares
        {5000, 3, 2000},      // a few pixels each
        {5000, 150, 300},     // large, overlapping: most hidden, the grid coarser
        {2000, 150, 1},
    };
    for (const thinning_case& c : cases) {
        view_model m = model_of(random_triangles(c.triangles, c.size, 7));
        m.groups.resize(3, view_group{"g", true, 0});
        view_picture p;
        build_picture(&p, &m, c.limit, view_side::iso);
        EXPECT_TRUE(p.thinned);
        EXPECT_LE(p.shapes.size(), c.limit) << c.size;
        EXPECT_GT(p.shapes.size(), 0u);
        std::vector<int> whole(c.triangles, 0);
        long long cells = 0;
        double last_cell_depth = 0;
        for (std::size_t i = 0; i < p.shapes.size(); ++i) {
            const view_shape& s = p.shapes[i];
            ASSERT_LT(s.triangle, c.triangles);
            if (s.kind == view_shape_kind::cell) {
                if (cells > 0) {
                    EXPECT_LE(last_cell_depth, s.depth);
                }
                last_cell_depth = s.depth;
                ++cells;
            } else {
                EXPECT_EQ(++whole[s.triangle], 1);
            }
        }
        EXPECT_EQ(cells, p.cells);
        EXPECT_LE(p.drawn, static_cast<long long>(p.shapes.size()));
    }
}

// Of two triangles over one another, past the limit, the nearer is drawn
// and the hidden one is not, wherever they are in the file. The far one is
// the near one moved straight away from the viewer.
TEST(ViewPicture, PastTheLimitTheTriangleOnTopIsKept)
{
    view_triangle near_one = tri({0, 0, 0, 1, 0, 0, 0, 1, 0});
    view_triangle far_one = tri({-2, -2, -2, -1, -2, -2, -2, -1, -2});
    for (bool near_first : {true, false}) {
        view_model m = model_of(near_first ? std::vector<view_triangle>{near_one, far_one}
                                           : std::vector<view_triangle>{far_one, near_one});
        view_picture p;
        build_picture(&p, &m, 1, view_side::iso);
        EXPECT_TRUE(p.thinned);
        ASSERT_EQ(p.shapes.size(), 1u);
        EXPECT_EQ(p.shapes[0].triangle, near_first ? 0u : 1u);
        EXPECT_EQ(p.shapes[0].kind, view_shape_kind::triangle);
    }
}

}  // namespace

namespace {

// The isometric view looks from the corner of +x, +y and +z: that corner of
// a cube is the nearest, +y runs up the picture, +x down to the right and
// +z down to the left, so the front (+z) shows on the left and the
// right-hand side (+x) on the right.
TEST(ViewPicture, IsoSeesTheCornerOfPlusXYZ)
{
    double nearest = -INFINITY;
    int nearest_corner = -1;
    for (int c = 0; c < 8; ++c) {
        const float xyz[3] = {static_cast<float>(c & 1), static_cast<float>((c >> 1) & 1),
                              static_cast<float>((c >> 2) & 1)};
        double sx, sy, depth;
        project_point(view_side::iso, xyz, &sx, &sy, &depth);
        if (depth > nearest) {
            nearest = depth;
            nearest_corner = c;
        }
    }
    EXPECT_EQ(nearest_corner, 7);
    struct axis_case {
        float xyz[3];
        int right;  // the picture's x grows (1) or shrinks (-1)
        int up;
    };
    const std::vector<axis_case> axes = {{{1, 0, 0}, 1, -1}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, -1, -1}};
    for (const axis_case& a : axes) {
        double sx, sy, depth;
        project_point(view_side::iso, a.xyz, &sx, &sy, &depth);
        EXPECT_EQ((sx > 1e-12) - (sx < -1e-12), a.right) << a.xyz[0] << a.xyz[1] << a.xyz[2];
        EXPECT_EQ((sy > 1e-12) - (sy < -1e-12), a.up) << a.xyz[0] << a.xyz[1] << a.xyz[2];
        EXPECT_GT(depth, 0);
    }
}

// The two triangles of the square a b c d.
void add_square(std::vector<view_triangle>* out, std::initializer_list<float> a, std::initializer_list<float> b,
                std::initializer_list<float> c, std::initializer_list<float> d)
{
    auto corner = [](view_triangle* t, int k, std::initializer_list<float> p) {
        int i = 0;
        for (float v : p)
            t->corner[3 * k + i++] = v;
    };
    view_triangle t{};
    corner(&t, 0, a);
    corner(&t, 1, b);
    corner(&t, 2, c);
    out->push_back(t);
    corner(&t, 1, c);
    corner(&t, 2, d);
    out->push_back(t);
}

view_triangle reversed(view_triangle t)
{
    for (int i = 0; i < 3; ++i)
        std::swap(t.corner[3 + i], t.corner[6 + i]);
    return t;
}

// The light is on the viewer's side in every view: the face a view looks
// at squarely has the same shade in each, well lit, and either winding of
// a triangle is lit alike. In the isometric view the three faces of a box
// it shows get three shades, the top brightest and the right-hand side
// darkest; a face turned from the light gets the darkest shade.
TEST(ViewPicture, ShadedByHowTheyFaceALightFromTheViewersSide)
{
    std::vector<view_triangle> faces;  // front, back, left, right, top, bottom: two triangles each
    add_square(&faces, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    add_square(&faces, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
    add_square(&faces, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0});
    add_square(&faces, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1});
    add_square(&faces, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0});
    add_square(&faces, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});
    const view_side sides[] = {view_side::front, view_side::back,  view_side::left,
                               view_side::right, view_side::top, view_side::bottom};
    const double square_on = 0.45 + 0.55 * 3 / std::sqrt(14.0);
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 2; ++k) {
            const view_triangle& t = faces[2 * f + k];
            EXPECT_NEAR(triangle_shade(sides[f], &t), square_on, 1e-12) << f;
            view_triangle r = reversed(t);
            EXPECT_EQ(triangle_shade(sides[f], &r), triangle_shade(sides[f], &t)) << f;
        }
    }
    double front = triangle_shade(view_side::iso, &faces[0]);
    double right = triangle_shade(view_side::iso, &faces[6]);
    double top = triangle_shade(view_side::iso, &faces[8]);
    EXPECT_GT(top, front + 0.1);
    EXPECT_GT(front, right + 0.1);
    EXPECT_GE(right, 0.45);
    EXPECT_LE(top, 1.0);
    // Seen from the front, a face turned to the lower right, away from the
    // light above and to the left (its normal 3, -2, 1).
    view_triangle away = tri({0, 0, 0, 1, 0, -3, 0, 1, 2});
    view_triangle away_r = reversed(away);
    EXPECT_EQ(triangle_shade(view_side::front, &away), 0.45);
    EXPECT_EQ(triangle_shade(view_side::front, &away_r), 0.45);
    view_triangle line = tri({0, 0, 0, 1, 1, 1, 2, 2, 2});
    EXPECT_EQ(triangle_shade(view_side::iso, &line), 1.0);
}

// A wall and a floor meeting at a corner, their centres at one depth, the
// floor later in the file, repeated on a grid: far more triangles than the
// overlaps were ever compared for. Each wall is drawn after its floor; and
// so it is past the limit of triangles drawn in full, where specks hidden
// under the floor push the file past the limit.
TEST(ViewPicture, OverlapsOrderedAtAnySize)
{
    std::vector<view_triangle> triangles;
    const int side = 50;  // 2,500 pairs: 5,000 triangles
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            float x = static_cast<float>(6 * i), y = static_cast<float>(6 * j);
            triangles.push_back(tri({x, y, 0, x + 1.5f, y, 0, x + 1.5f, y + 2, 0}));
            triangles.push_back(tri({x, y, 0, x + 4, y, -3, x + 4, y, 0}));
        }
    }
    std::vector<view_triangle> specks = {tri({0, 0, 0, 1.5f, 0, 0, 1.5f, 2, 0}), tri({0, 0, 0, 4, 0, -3, 4, 0, 0})};
    for (float k : {1.0f, 2.0f, 3.0f})
        specks.push_back(tri({k, -0.5f, -1.5f, k + 0.01f, -0.5f, -1.5f, k, -0.5f, -1.49f}));
    struct order_case {
        std::vector<view_triangle> triangles;
        std::size_t limit;
        std::size_t pairs;  // wall and floor pairs at the start
    };
    const std::vector<order_case> cases = {{triangles, view_triangle_limit, triangles.size() / 2}, {specks, 4, 1}};
    for (const order_case& c : cases) {
        view_model m = model_of(c.triangles);
        view_picture p;
        build_picture(&p, &m, c.limit, view_side::iso);
        EXPECT_EQ(p.thinned, c.limit < c.triangles.size());
        EXPECT_FALSE(p.by_centres);
        std::vector<long long> place(c.triangles.size(), -1);
        for (std::size_t s = 0; s < p.shapes.size(); ++s)
            if (p.shapes[s].kind == view_shape_kind::triangle)
                place[p.shapes[s].triangle] = static_cast<long long>(s);
        for (std::size_t w = 0; w < 2 * c.pairs; w += 2) {
            ASSERT_GE(place[w], 0) << w;
            ASSERT_GE(place[w + 1], 0) << w;
            EXPECT_GT(place[w], place[w + 1]) << "wall " << w / 2 << " limit " << c.limit;
        }
    }
}

// Past the bound on pairs to compare, the order stays by centres, and the
// picture says so; up to it, the pairs are compared.
TEST(ViewPicture, TooManyOverlapsKeepTheOrderByCentres)
{
    view_model m = model_of(random_triangles(400, 150, 3));
    m.groups.resize(3, view_group{"g", true, 0});
    view_picture p;
    build_picture(&p, &m, view_triangle_limit, view_side::iso);
    EXPECT_FALSE(p.by_centres);
    std::vector<view_shape> by_centres = p.shapes;
    std::sort(by_centres.begin(), by_centres.end(), [](const view_shape& a, const view_shape& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.triangle < b.triangle;
    });
    ASSERT_NE(by_centres.size(), 0u);
    bool reordered = false;
    for (std::size_t i = 0; i < by_centres.size(); ++i)
        reordered = reordered || by_centres[i].triangle != p.shapes[i].triangle;
    EXPECT_TRUE(reordered);
    std::vector<view_shape> kept = by_centres;
    EXPECT_FALSE(order_by_overlap(&kept, &m, &p.frame, 1000));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].triangle, by_centres[i].triangle) << i;

    // 200 small triangles piled up in one place, between two specks that
    // set the frame: 19,900 pairs meet, all in one bucket or a few.
    std::vector<view_triangle> pile = {tri({-50, -50, 0, -49.99f, -50, 0, -50, -49.99f, 0}),
                                       tri({50, 50, 0, 50.01f, 50, 0, 50, 50.01f, 0})};
    for (int z = 0; z < 200; ++z) {
        float d = static_cast<float>(z);
        pile.push_back(tri({0, 0, d, 1, 0, d, 0, 1, d}));
    }
    view_model piled = model_of(pile);
    build_picture(&p, &piled, view_triangle_limit, view_side::front);
    std::vector<view_shape> shapes = p.shapes;
    EXPECT_FALSE(order_by_overlap(&shapes, &piled, &p.frame, 19899));
    EXPECT_TRUE(order_by_overlap(&shapes, &piled, &p.frame, 19900));
}

// Edges where the triangles are large: a few big triangles have them; a
// fine mesh, or a picture past the limit, has none.
TEST(ViewPicture, EdgesOnlyWhereTrianglesAreLarge)
{
    struct edge_case {
        int side;           // squares of the mesh along each side
        std::size_t limit;  // the most triangles drawn in full
        bool edges;
    };
    const std::vector<edge_case> cases = {{4, view_triangle_limit, true},
                                          {20, view_triangle_limit, true},
                                          {60, view_triangle_limit, false},
                                          {4, 16, false}};
    for (const edge_case& c : cases) {
        std::vector<view_triangle> mesh;
        for (int i = 0; i < c.side; ++i)
            for (int j = 0; j < c.side; ++j) {
                float x = static_cast<float>(i), y = static_cast<float>(j);
                add_square(&mesh, {x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0});
            }
        view_model m = model_of(mesh);
        view_picture p;
        build_picture(&p, &m, c.limit, view_side::front);
        EXPECT_EQ(p.edges, c.edges) << c.side << " " << c.limit;
    }
}

}  // namespace

namespace {

// The two triangles as shapes, in the order given, as the order by centres
// hands them over; then reordered where they overlap. The triangles' places
// in the order that comes out.
std::vector<std::uint32_t> ordered_by_overlap(const view_model* m)
{
    const view_frame front{view_side::front, 1, 0, 0};
    std::vector<view_shape> shapes;
    for (std::uint32_t i = 0; i < m->triangles.size(); ++i)
        shapes.push_back(view_shape{triangle_depth(&front, &m->triangles[i]), i, 0, view_shape_kind::triangle});
    EXPECT_TRUE(order_by_overlap(&shapes, m, &front, view_overlap_pair_limit));
    std::vector<std::uint32_t> order;
    for (const view_shape& s : shapes)
        order.push_back(s.triangle);
    return order;
}

// The nearer of two overlapping triangles, where they overlap, is drawn
// last, whichever way round either's corners run: triangle files keep no
// winding, and the picture's y runs down, so half the triangles of a model
// turn clockwise in the picture.
TEST(ViewPicture, OverlapOrderForEitherWinding)
{
    const view_triangle near = tri({0, 0, 1, 40, 0, 1, 0, 40, 1});
    const view_triangle far = tri({10, 10, 0, 50, 10, 0, 10, 50, 0});
    for (int turned = 0; turned < 4; ++turned) {
        const view_triangle a = turned & 1 ? reversed(near) : near;
        const view_triangle b = turned & 2 ? reversed(far) : far;
        for (bool near_first : {true, false}) {
            view_model m = model_of(near_first ? std::vector<view_triangle>{a, b} : std::vector<view_triangle>{b, a});
            const std::uint32_t far_place = near_first ? 1 : 0;
            EXPECT_EQ(ordered_by_overlap(&m), (std::vector<std::uint32_t>{far_place, 1 - far_place}))
                << "turned " << turned << (near_first ? ", the near one first" : ", the far one first");
        }
    }
}

// Triangles that overlap in less than a hundredth of a square pixel, as
// those that share an edge may by rounding, are not compared: the order by
// centres stands. In a little more they are compared.
TEST(ViewPicture, OverlapsOfLessThanAHundredthOfAPixelAreNotCompared)
{
    struct row {
        float d;        // the overlap: a right triangle of legs d pixels
        bool compared;
    };
    // Areas 0.0078 and 0.0122 of a square pixel, either side of 0.01.
    const row rows[] = {{0.125f, false}, {0.15625f, true}};
    for (const row& r : rows) {
        // The near one's corner at the origin; the far one's long edge on
        // x + y = d, covering everything below it.
        const view_triangle near = tri({0, 0, 1, 40, 0, 1, 0, 40, 1});
        const view_triangle far = tri({-50, r.d + 50, 0, r.d + 50, -50, 0, -50, -50, 0});
        view_model m = model_of({near, far});
        const std::vector<std::uint32_t> want =
            r.compared ? std::vector<std::uint32_t>{1, 0} : std::vector<std::uint32_t>{0, 1};
        EXPECT_EQ(ordered_by_overlap(&m), want) << r.d;
    }
}

}  // namespace
