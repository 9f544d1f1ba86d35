// The legend's colours: the colour science they are judged by, and the
// palette held to the selection it is said to come from.

#include "geometry_test_support.h"
#include "view/cielab.h"
#include "view/palette_rule.h"
#include "view/view_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

struct lab_case {
    std::uint32_t rgb;
    lab_colour want;
};

// Published CIELAB values (D65) of sRGB colours, to two decimals.
TEST(ViewColour, SrgbToLabMatchesPublishedValues)
{
    const std::vector<lab_case> cases = {
        {0xFFFFFF, {100, 0, 0}},
        {0x000000, {0, 0, 0}},
        {0xFF0000, {53.24, 80.09, 67.20}},
        {0x00FF00, {87.73, -86.18, 83.18}},
        {0x0000FF, {32.30, 79.19, -107.86}},
        {0xFFFF00, {97.14, -21.55, 94.48}},
        {0x808080, {53.59, 0, 0}},
        {0x010101, {0.27, 0, 0}},  // on the straight part near black
    };
    for (const lab_case& c : cases) {
        lab_colour got = srgb_to_lab(c.rgb);
        EXPECT_NEAR(got.l, c.want.l, 0.01) << std::hex << c.rgb;
        EXPECT_NEAR(got.a, c.want.a, 0.01) << std::hex << c.rgb;
        EXPECT_NEAR(got.b, c.want.b, 0.01) << std::hex << c.rgb;
    }
    lab_colour red = srgb_to_lab(0xFF0000), blue = srgb_to_lab(0x0000FF);
    EXPECT_NEAR(cie76(&red, &blue), 176.31, 0.01);
}

// Lowers each candidate's distance to the nearest colour taken, for c taken.
void take_colour(std::vector<double>* nearest, const std::vector<lab_colour>& lab, const lab_colour& c)
{
    for (std::size_t i = 0; i < lab.size(); ++i)
        (*nearest)[i] = std::min((*nearest)[i], cie76(&lab[i], &c));
}

// Each colour of the palette is a candidate at the greatest distance from
// the colours before it (and white and black) that any candidate has: the
// farthest-point selection, up to the last bits of pow and cbrt, which
// differ between systems and decide nothing here.
TEST(ViewColour, EachColourIsTheFarthestCandidateFromThoseBefore)
{
    std::vector<lab_colour> lab;
    std::map<std::uint32_t, std::size_t> index;
    for (std::uint32_t r = 0; r <= 255; r += palette_channel_step)
        for (std::uint32_t g = 0; g <= 255; g += palette_channel_step)
            for (std::uint32_t b = 0; b <= 255; b += palette_channel_step) {
                lab_colour c = srgb_to_lab(r << 16 | g << 8 | b);
                if (c.l < palette_lightness_min || c.l > palette_lightness_max)
                    continue;
                index[r << 16 | g << 8 | b] = lab.size();
                lab.push_back(c);
            }
    ASSERT_GT(lab.size(), palette_size);

    std::vector<double> nearest(lab.size(), 1e300);
    for (std::uint32_t rgb : palette_taken_first)
        take_colour(&nearest, lab, srgb_to_lab(rgb));
    // Under an emulator, the first colours only.
    const long checked = geomtest::test_rounds(static_cast<long>(palette_size));
    for (long k = 0; k < checked; ++k) {
        double farthest = *std::max_element(nearest.begin(), nearest.end());
        std::uint32_t rgb = group_colour(static_cast<std::uint32_t>(k));
        auto at = index.find(rgb);
        ASSERT_NE(at, index.end()) << "colour " << k << " is no candidate: " << std::hex << rgb;
        ASSERT_GE(nearest[at->second], farthest - 1e-9) << "colour " << k << " " << std::hex << rgb;
        take_colour(&nearest, lab, lab[at->second]);
    }
    // Past the palette the colours repeat.
    EXPECT_EQ(group_colour(static_cast<std::uint32_t>(palette_size) + 3), group_colour(3));
}

}  // namespace
