#include "view/view_colour.h"

#include <algorithm>
#include <cmath>

namespace {

// One channel of a colour of lightness l and saturation s at hue h, in
// tenths of a degree (the usual conversion from hue, saturation, lightness).
double hue_channel(long long h, double s, double l)
{
    h %= 3600;
    double k = static_cast<double>(h) / 300;  // twelfths of the circle
    double a = s * (l < 0.5 ? l : 1 - l);
    double m = std::min(k - 3, 9 - k);
    m = std::min(m, 1.0);
    m = std::max(m, -1.0);
    return l - a * m;
}

std::uint32_t channel_byte(double v)
{
    long long b = std::llround(v * 255);
    return static_cast<std::uint32_t>(b < 0 ? 0 : b > 255 ? 255 : b);
}

}  // namespace

std::uint32_t group_colour(std::uint32_t group)
{
    // Integer tenths of a degree: the same hue on every platform.
    long long h = (static_cast<long long>(group) * 1375) % 3600;
    const double s = 0.65, l = 0.55;
    std::uint32_t r = channel_byte(hue_channel(h + 0, s, l));
    std::uint32_t g = channel_byte(hue_channel(h + 2400, s, l));
    std::uint32_t b = channel_byte(hue_channel(h + 1200, s, l));
    return r << 16 | g << 8 | b;
}

std::uint32_t shaded_colour(std::uint32_t rgb, double shade)
{
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        double c = static_cast<double>((rgb >> shift) & 0xFFu) * shade;
        long long v = std::llround(c);
        out |= static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    }
    return out;
}
