#pragma once

#include <cstdint>

// Colours as people see them: CIELAB under the D65 white of sRGB, where the
// straight-line distance between two colours (CIE76) grows with how
// different they look. The legend's palette was chosen by it
// (tools/palette_gen.cpp) and the tests judge the palette by it; drawing
// needs none of it.

struct lab_colour {
    double l;  // lightness, 0 (black) to 100 (white)
    double a;  // green (negative) to red
    double b;  // blue (negative) to yellow
};

// The colour 0xRRGGBB, its channels sRGB bytes.
lab_colour srgb_to_lab(std::uint32_t rgb);

// The CIE76 colour difference: the distance in CIELAB.
double cie76(const lab_colour* p, const lab_colour* q);
