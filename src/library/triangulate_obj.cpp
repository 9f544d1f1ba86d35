// zobrix-triangulate's run for callers.

#include <zobrix/zobrix.h>

#include "triangulate/triangulate_run.h"

namespace zobrix {

int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console, bool only_cut)
{
    // Filled by position, so these values must stay in the order of the request's fields; the
    // run's status is returned unchanged.
    triangulate_request req{model, output, only_cut};
    return triangulate_model(&req, console);
}

}  // namespace zobrix
