#pragma once

#include <cstdint>

// Colours as 0xRRGGBB.

// The colour of the group at the given place in the file's order: hues a
// golden angle (137.5 degrees) apart, so that neighbours in the file never
// look alike and the first dozen or so stay clearly apart.
std::uint32_t group_colour(std::uint32_t group);

// The colour with each channel scaled by shade (0 to 1), rounded.
std::uint32_t shaded_colour(std::uint32_t rgb, double shade);
