#include "view/cielab.h"

#include <cmath>

namespace {

// An sRGB channel byte as linear light, undoing the transfer curve.
double linear_channel(std::uint32_t byte)
{
    double c = static_cast<double>(byte) / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The CIELAB companding of a tristimulus value relative to the white's: a
// cube root, with a straight line near black where the root would be too
// steep.
double lab_f(double t)
{
    const double d = 6.0 / 29;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
}

// Linear sRGB to CIE XYZ, for the D65 white the sRGB primaries are defined
// against. Its rows summed are that white, so white comes out exactly grey.
constexpr double to_xyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
};

}  // namespace

lab_colour srgb_to_lab(std::uint32_t rgb)
{
    const double linear[3] = {linear_channel((rgb >> 16) & 0xFFu), linear_channel((rgb >> 8) & 0xFFu),
                              linear_channel(rgb & 0xFFu)};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double* row = to_xyz[i];
        double value = row[0] * linear[0] + row[1] * linear[1] + row[2] * linear[2];
        double white = row[0] + row[1] + row[2];
        f[i] = lab_f(value / white);
    }
    return lab_colour{116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double cie76(const lab_colour* p, const lab_colour* q)
{
    double dl = p->l - q->l, da = p->a - q->a, db = p->b - q->b;
    return std::sqrt(dl * dl + da * da + db * db);
}
