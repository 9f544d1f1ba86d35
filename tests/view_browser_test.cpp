// The default picture as a person sees it: rendered by a browser (headless
// Chromium), the screenshot must show each group's colour where the picture
// puts the group's triangles, and the legend's colours. The model faces +z,
// as OBJ models are made, with a bump on its front that the default view
// must show.

#include "command_helpers.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The browser on the search path; empty when there is none.
std::string find_chromium()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        for (const char* name : {"chromium", "chromium-browser"}) {
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string::npos)
            return {};
        start = colon + 1;
    }
}

const char* const png_to_ppm_script = R"PY(
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    print("not a PNG"); sys.exit(1)
pos, idat = 8, b""
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    pos += 12 + n
    if kind == b"IHDR":
        w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    elif kind == b"IEND":
        break
if depth != 8 or ctype not in (2, 6) or interlace:
    print("PNG of depth %d, colour type %d, interlace %d" % (depth, ctype, interlace)); sys.exit(1)
bpp = 3 if ctype == 2 else 4
raw = zlib.decompress(idat)
stride = w * bpp
prev = bytearray(stride)
out = bytearray()
i = 0
for y in range(h):
    f = raw[i]
    line = bytearray(raw[i + 1:i + 1 + stride])
    i += 1 + stride
    if f == 2:
        line = bytearray((line[x] + prev[x]) & 255 for x in range(stride))
    elif f != 0:
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    if bpp == 3:
        out += line
    else:
        for x in range(w):
            out += line[x * 4:x * 4 + 3]
open(sys.argv[2], "wb").write(b"P6 %d %d 255\n" % (w, h) + bytes(out))
)PY";

struct image {
    int width = 0;
    int height = 0;
    std::string rgb;
};

std::uint32_t pixel(const image& im, int x, int y)
{
    std::size_t at = (static_cast<std::size_t>(y) * im.width + x) * 3;
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(im.rgb[i])); };
    return byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
}

bool near_colour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance)
            return false;
    }
    return true;
}

image read_ppm(const std::string& path)
{
    image im;
    std::string bytes = read_file(path);
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &im.width, &im.height, &maxval, &used) != 3)
        return im;
    im.rgb = bytes.substr(static_cast<std::size_t>(used) + 1);
    return im;
}

struct flat_triangle {
    double x[3], y[3];
};

double edge_side(const flat_triangle& t, int e, double px, double py)
{
    double ax = t.x[e], ay = t.y[e], bx = t.x[(e + 1) % 3], by = t.y[(e + 1) % 3];
    double len = std::hypot(bx - ax, by - ay);
    return ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len;
}

// How far inside the triangle the point lies (negative: outside), in pixels.
double depth_inside(const flat_triangle& t, double px, double py)
{
    double turn = edge_side(t, 0, t.x[2], t.y[2]) > 0 ? 1 : -1;
    double inside = INFINITY;
    for (int e = 0; e < 3; ++e)
        inside = std::min(inside, turn * edge_side(t, e, px, py));
    return inside;
}

// The two triangles of the quad a b c d, each corner "x y z".
std::string quad(const char* a, const char* b, const char* c, const char* d)
{
    return std::string(a) + " " + b + " " + c + " \n" + a + " " + c + " " + d + " \n";
}

// A box 4 wide, 3 high and 2 deep, its front at z = 2 and a bump on the
// front at z = 2 to 3; the three faces turned away from +x, +y and +z are
// the group "hidden".
std::string bump_box()
{
    return "front\n" + quad("0 0 2", "4 0 2", "4 3 2", "0 3 2") +
           "right\n" + quad("4 0 2", "4 0 0", "4 3 0", "4 3 2") +
           "top\n" + quad("0 3 2", "4 3 2", "4 3 0", "0 3 0") +
           "hidden\n" + quad("0 0 0", "4 0 0", "4 3 0", "0 3 0") + quad("0 0 0", "0 0 2", "0 3 2", "0 3 0") +
           quad("0 0 0", "4 0 0", "4 0 2", "0 0 2") +
           "bump\n" + quad("1.5 1 3", "2.5 1 3", "2.5 2 3", "1.5 2 3") +
           quad("1.5 2 3", "2.5 2 3", "2.5 2 2", "1.5 2 2") +
           quad("2.5 1 3", "2.5 1 2", "2.5 2 2", "2.5 2 3") + quad("1.5 1 3", "1.5 1 2", "1.5 2 2", "1.5 2 3") +
           quad("1.5 1 3", "2.5 1 3", "2.5 1 2", "1.5 1 2");
}

TEST(ViewBrowser, ScreenshotShowsTheFrontWithItsBumpByDefault)
{
    if (std::string(ZOBRIX_EMULATOR).size() > 0)
        GTEST_SKIP() << "cross build: the browser runs with the native build";
    std::string chromium = find_chromium();
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed (tools/deps.sh installs it)";

    std::string dir = make_temp_dir();
    write_file(dir + "/box.raw", bump_box());
    ASSERT_EQ(run_program(dir, ZOBRIX_VIEW_COMMAND, {"box.raw"}).status, 0);
    svg_summary svg = read_svg(dir, dir + "/box.svg");
    ASSERT_TRUE(svg.parsed) << svg.error;

    // As root the browser needs --no-sandbox; its own profile folder keeps
    // runs side by side apart.
    std::string shot = dir + "/shot.png";
    std::string line = "timeout 120 '" + chromium +
                       "' --headless --no-sandbox --disable-gpu --hide-scrollbars "
                       "--force-device-scale-factor=1 --user-data-dir='" + dir + "/profile' --screenshot='" +
                       shot + "' --window-size=" + std::to_string(svg.width) + "," +
                       std::to_string(svg.height) + " 'file://" + dir + "/box.svg' > '" + dir +
                       "/browser.log' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << read_file(dir + "/browser.log");
    ASSERT_TRUE(file_exists(shot)) << read_file(dir + "/browser.log");
    int status = 0;
    std::string said = run_python(dir, png_to_ppm_script, {shot, dir + "/shot.ppm"}, &status);
    ASSERT_EQ(status, 0) << said;
    image im = read_ppm(dir + "/shot.ppm");
    ASSERT_EQ(im.width, svg.width);
    ASSERT_EQ(im.height, svg.height);
    ASSERT_EQ(im.rgb.size(), static_cast<std::size_t>(im.width) * im.height * 3);

    EXPECT_EQ(pixel(im, 4, 4), 0xFFFFFFu);  // the background, outside the model

    // Every triangle whose middle no later triangle covers shows its own
    // fill there. Points near an edge are left alone: edges are drawn
    // darker and smoothed.
    std::vector<flat_triangle> flat;
    for (const svg_shape& s : svg.shapes) {
        ASSERT_EQ(s.coords.size(), 6u);
        flat.push_back(flat_triangle{{s.coords[0], s.coords[2], s.coords[4]}, {s.coords[1], s.coords[3], s.coords[5]}});
    }
    std::map<std::string, int> seen;
    std::map<std::string, double> x_sum, y_sum;
    int checked = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const flat_triangle& t = flat[i];
        double cx = (t.x[0] + t.x[1] + t.x[2]) / 3, cy = (t.y[0] + t.y[1] + t.y[2]) / 3;
        if (depth_inside(t, cx, cy) < 4)
            continue;
        bool covered = false;
        for (std::size_t j = i + 1; j < flat.size() && !covered; ++j)
            covered = depth_inside(flat[j], cx, cy) > -4;
        if (covered)
            continue;
        std::uint32_t got = pixel(im, static_cast<int>(cx), static_cast<int>(cy));
        EXPECT_TRUE(near_colour(got, svg.shapes[i].colour, 6))
            << "triangle " << i << " at " << cx << "," << cy << ": " << std::hex << got << " for "
            << svg.shapes[i].colour;
        int g = shade_of(got, svg.legend);
        ASSERT_GE(g, 0) << std::hex << got;
        const std::string& name = svg.legend[static_cast<std::size_t>(g)].name;
        ++seen[name];
        x_sum[name] += cx;
        y_sum[name] += cy;
        ++checked;
    }
    EXPECT_GE(checked, 8);
    for (const char* group : {"front", "right", "top", "bump"})
        ASSERT_GE(seen[group], 1) << group;
    EXPECT_EQ(seen["hidden"], 0);
    // Seen from the front, right and above: the top above the front, the
    // front on the left, the right-hand side on the right, and the bump
    // standing out of the front, within it.
    auto mean = [&](std::map<std::string, double>& sum, const char* group) { return sum[group] / seen[group]; };
    EXPECT_LT(mean(y_sum, "top"), mean(y_sum, "front"));
    EXPECT_LT(mean(x_sum, "front"), mean(x_sum, "right"));
    double front_x_lo = INFINITY, front_x_hi = -INFINITY, front_y_lo = INFINITY, front_y_hi = -INFINITY;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (svg.legend[static_cast<std::size_t>(shade_of(svg.shapes[i].colour, svg.legend))].name != "front")
            continue;
        for (int c = 0; c < 3; ++c) {
            front_x_lo = std::min(front_x_lo, flat[i].x[c]);
            front_x_hi = std::max(front_x_hi, flat[i].x[c]);
            front_y_lo = std::min(front_y_lo, flat[i].y[c]);
            front_y_hi = std::max(front_y_hi, flat[i].y[c]);
        }
    }
    EXPECT_GT(mean(x_sum, "bump"), front_x_lo);
    EXPECT_LT(mean(x_sum, "bump"), front_x_hi);
    EXPECT_GT(mean(y_sum, "bump"), front_y_lo);
    EXPECT_LT(mean(y_sum, "bump"), front_y_hi);

    for (const svg_legend_entry& e : svg.legend)
        EXPECT_TRUE(near_colour(pixel(im, static_cast<int>(e.x) + 6, static_cast<int>(e.y) + 6), e.colour, 2))
            << e.name;
}

}  // namespace
