#pragma once

#include <cstdint>

// Colours as 0xRRGGBB.

// The colour of the group at the given place in the file's order, from a
// palette whose first colours are as far apart to the eye as it could make
// them (palette_rule.h): the first twenty differ by 39 or more in CIE76,
// the first 35 by 29. Past the legend's thousand groups the colours repeat.
std::uint32_t group_colour(std::uint32_t group);

// The colour with each channel scaled by shade (0 to 1), rounded.
std::uint32_t shaded_colour(std::uint32_t rgb, double shade);
