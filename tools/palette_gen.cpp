// Writes src/view/palette_table.h: the colours of the legend's groups, by
// the rule in src/view/palette_rule.h.
//
//   cmake --build build --target palette_gen
//   build/palette_gen > src/view/palette_table.h
//
// The table is computed once, here, and kept as numbers, so that the
// picture does not rest on the last bits of a system's pow and cbrt: a near
// tie decided the other way would change every colour after it.

#include "view/cielab.h"
#include "view/palette_rule.h"

#include <cstdio>
#include <vector>

namespace {

// Lowers each candidate's distance to the nearest colour taken, for c taken.
void take_colour(std::vector<double>* nearest, const std::vector<lab_colour>& lab, const lab_colour& c)
{
    for (std::size_t i = 0; i < lab.size(); ++i) {
        double d = cie76(&lab[i], &c);
        if (d < (*nearest)[i])
            (*nearest)[i] = d;
    }
}

}  // namespace

int main()
{
    std::vector<std::uint32_t> candidates;
    std::vector<lab_colour> lab;
    for (std::uint32_t r = 0; r <= 255; r += palette_channel_step)
        for (std::uint32_t g = 0; g <= 255; g += palette_channel_step)
            for (std::uint32_t b = 0; b <= 255; b += palette_channel_step) {
                std::uint32_t rgb = r << 16 | g << 8 | b;
                lab_colour c = srgb_to_lab(rgb);
                if (c.l < palette_lightness_min || c.l > palette_lightness_max)
                    continue;
                candidates.push_back(rgb);
                lab.push_back(c);
            }

    // nearest[i]: candidate i's distance to the nearest colour taken.
    std::vector<double> nearest(candidates.size(), 1e300);
    for (std::uint32_t rgb : palette_taken_first)
        take_colour(&nearest, lab, srgb_to_lab(rgb));

    std::printf("#pragma once\n\n"
                "// Written by tools/palette_gen.cpp, by the rule in palette_rule.h; not by hand.\n\n"
                "#include \"view/palette_rule.h\"\n\n"
                "#include <cstdint>\n\n"
                "constexpr std::uint32_t group_palette[palette_size] = {\n");
    for (std::size_t k = 0; k < palette_size; ++k) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (nearest[i] > nearest[best])
                best = i;
        std::printf("%s0x%06X,%s", k % 8 == 0 ? "    " : " ", static_cast<unsigned>(candidates[best]),
                    k % 8 == 7 || k + 1 == palette_size ? "\n" : "");
        take_colour(&nearest, lab, lab[best]);
    }
    std::printf("};\n");
    return 0;
}
