// A coordinate rounded as the polygon file's text rounds it, for callers
// who cut a loader's floats and want the command's triangles.

#include <zobrix/zobrix.h>

#include "text/float_text.h"

namespace zobrix {

float round_as_polygon_file(float value)
{
    // The one writer and reader of that text, as the command's stages use them.
    char text[float_text_max];
    const std::size_t n = write_float(text, value);
    read_float(text, text + n, &value);
    return value;
}

}  // namespace zobrix
