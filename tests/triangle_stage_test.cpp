// The triangle stage on polygon texts written by hand, run in process:
// triangle file and console text, byte for byte.

#include "command_helpers.h"
#include "triangle/triangle_stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {


// One polygon line: the corner count, then x, y and z of each corner in "%f" form with a blank
// after every number. Its triangle line is the same text without the count, so the comparisons can
// be exact, trailing blank included.
const char* const tri_pol = "3 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n";
const char* const tri_raw = "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n";

// One polygon text with the triangle text and console text it must give; name only labels a
// failure.
struct stage_case {
    const char* name;
    std::string pol;
    std::string raw;
    std::string console;
};

TEST(TriangleStage, HandlesEachKindOfLine)
{
    // Copied into std::string because two string literals cannot be joined with +.
    const std::string tri = tri_pol;
    const std::string out = tri_raw;
    // The number in a console message is the count of polygons taken so far, and a skipped line
    // does not raise it. In the too large case the first triangle makes it 1, so the 18 is
    // reported as polygon 1; the second makes it 2, which both later skips report. A digit-led
    // word followed by a blank is a polygon line, so "3dcar wheel" is a 3 with too few corners,
    // while "3dcar" alone is a name.
    const stage_case cases[] = {
        {"empty file", "", "", ""},
        {"name lines give their first word", "box\n  wheel front\n-1 2\n.x y\n", "box\nwheel\n-1\n.x\n", ""},
        {"empty and blank lines leave no trace", "a\n\n   \n\t\nb\n", "a\nb\n", ""},
        {"a digit-led word without a blank is a name", "3dcar\n" + tri + "12\n", "3dcar\n" + out + "12\n", ""},
        {"a triangle is copied in file order", "box\n" + tri, "box\n" + out, ""},
        {"counts 0 to 2 give nothing",
         "0 \n1 1.000000 2.000000 3.000000 \n2 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 \n", "", ""},
        {"a square gives two triangles",
         "4 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 1.000000 0.000000 \n",
         "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1.000000 0.000000 \n"
         "0.000000 0.000000 0.000000 1.000000 1.000000 0.000000 0.000000 1.000000 0.000000 \n",
         ""},
        {"too large polygons are skipped and the next line kept",
         "a\n" + tri + "18 1 2 3\n" + tri + "99999999999 x\nb\n0018 1\n" + tri,
         "a\n" + out + out + "b\n" + out,
         "Polygon 1 too large (18), skipping.\nPolygon 2 too large (99999999999), skipping.\n"
         "Polygon 2 too large (18), skipping.\n"},
        {"too few corners are skipped and not counted",
         "4 0 0 0 1 0 0 1 1 0 \n3dcar wheel\n" + tri + "3 1 2 3 4 5 6 7 8 \n",
         out,
         "Polygon 0 has too few corners (4), skipping.\nPolygon 0 has too few corners (3), skipping.\n"
         "Polygon 1 has too few corners (3), skipping.\n"},
        {"odd numbers read as the C library reads them",
         "3 1e1 -0 .5 0x1p3 nan 2 inf 1e+ 7 \n",
         "10.000000 -0.000000 0.500000 8.000000 nan 2.000000 inf 1.000000 7.000000 \n", ""},
    };
    for (const stage_case& c : cases) {
        stage_result r = run_triangle_stage(c.pol);
        EXPECT_EQ(r.raw, c.raw) << c.name;
        EXPECT_EQ(r.console, c.console) << c.name;
    }
}

// With a two-digit count the third character is the blank before the first corner; with one digit
// it is already the first corner's text.
TEST(TriangleStage, ReadsTwoDigitCountsFromTheThirdCharacter)
{
    // A convex 12-gon on the unit circle is cut as a fan from its first corner.
    std::string pol = "12 ";
    std::string corners[12];
    for (int i = 0; i < 12; ++i) {
        char buf[64];
        // Points (i, i*i) lie on a parabola, so in order they form a convex polygon. The values,
        // at most 121, are exact as floats, so the text read and the text written agree.
        std::snprintf(buf, sizeof buf, "%f %f %f ", static_cast<double>(static_cast<float>(i)),
                      static_cast<double>(static_cast<float>(i * i)), 0.0);
        corners[i] = buf;
        pol += buf;
    }
    pol += "\n";
    std::string raw;
    // Twelve corners give ten triangles, from (0 1 2) to (0 10 11).
    for (int i = 1; i + 1 < 12; ++i)
        raw += corners[0] + corners[i] + corners[i + 1] + "\n";
    stage_result r = run_triangle_stage(pol);
    EXPECT_EQ(r.raw, raw);
}

TEST(TriangleStage, ShowsProgressEveryTenthPolygon)
{
    std::string pol;
    // Twelve polygons come before the large one, hence its number 12. It is not counted, so 34
    // remain and the last progress mark is 30.
    for (int i = 0; i < 35; ++i)
        pol += i == 12 ? "20 x\n" : "0 \n";
    stage_result r = run_triangle_stage(pol);
    EXPECT_EQ(r.console, "10\rPolygon 12 too large (20), skipping.\n20\r30\r");
}

TEST(TriangleStage, ProgressGoesOnPast32767)
{
    std::string pol;
    // Goes past 32767, the largest signed 16-bit value, and ends on a multiple of ten so that the
    // last polygon shows a mark too.
    for (int i = 0; i < 32780; ++i)
        pol += "0 \n";
    stage_result r = run_triangle_stage(pol);
    EXPECT_NE(r.console.find("32760\r32770\r32780\r"), std::string::npos);
}

TEST(TriangleStage, CrLfAndCrLinesReadAsLf)
{
    // tri_pol ends its own line, so the "\n" after it makes an empty line, followed by one of
    // blanks only.
    std::string lf = std::string("box\n") + tri_pol + "\n  \nwheel\n" + tri_pol;
    std::string crlf, cr;
    for (char ch : lf) {
        crlf += ch == '\n' ? "\r\n" : std::string(1, ch);
        cr += ch == '\n' ? '\r' : ch;
    }
    stage_result a = run_triangle_stage(lf);
    EXPECT_EQ(a.raw, std::string("box\n") + tri_raw + "wheel\n" + tri_raw);
    EXPECT_EQ(run_triangle_stage(crlf).raw, a.raw);
    EXPECT_EQ(run_triangle_stage(cr).raw, a.raw);
}

TEST(TriangleStage, LongLinesArriveWhole)
{
    std::string name(100000, 'n');
    // Three corners move the reading place nine blanks at most, far short of the 5000 before the
    // first number.
    std::string pol = name + " x\n3 " + std::string(5000, ' ') + "1 2 3 4 5 6 7 8 9\n";
    stage_result r = run_triangle_stage(pol);
    // The reading place moves one blank per number, so in a run of blanks
    // every corner reads the same three numbers.
    EXPECT_EQ(r.raw, name + "\n" + "1.000000 2.000000 3.000000 1.000000 2.000000 3.000000 "
                                   "1.000000 2.000000 3.000000 \n");
}

}  // namespace
