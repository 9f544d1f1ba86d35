/*
 * Picks group colours from a fixed table and scales colours by a shade.
 */
#include "view/view_colour.h"

#include "view/palette_table.h"

#include <cmath>

std::uint32_t group_colour(std::uint32_t group)
{
    return group_palette[group % palette_size];
}

std::uint32_t shaded_colour(std::uint32_t rgb, double shade)
{
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        double c = static_cast<double>((rgb >> shift) & 0xFFu) * shade;
        long long v = std::llround(c);
        // Clamped so no channel spills into its neighbour; 255 at shade 0.5 gives 127.5, rounded
        // to 128.
        out |= static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    }
    return out;
}
