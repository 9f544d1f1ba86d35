#pragma once

#include <cstddef>
#include <cstdint>

// How the legend's palette (palette_table.h) is chosen: the sequential
// farthest-point (maximin) selection in CIELAB that Glasbey, van der
// Heijden, Toh and Gray published for categorical images (2007). Each
// colour in turn is the candidate farthest, in CIE76 distance, from every
// colour already taken, so the first k colours are about as far apart as k
// colours can be, for every k. White and black count as taken from the
// start, without being colours of the palette: they are the background
// and the text.
//
// The candidates are the sRGB colours whose channels are multiples of 5, of
// CIELAB lightness 40 to 85: lighter ones fade into the white background,
// and darker ones would turn nearly black at the darkest shade a lit
// triangle is drawn in (0.45 of its colour), where its edges could not be
// seen. Ties go to the first candidate in the order red, green, blue.

constexpr std::uint32_t palette_channel_step = 5;
constexpr double palette_lightness_min = 40;
constexpr double palette_lightness_max = 85;
constexpr std::uint32_t palette_taken_first[] = {0xFFFFFF, 0x000000};

// As many colours as the legend lists groups; past them colours repeat.
constexpr std::size_t palette_size = 1000;
