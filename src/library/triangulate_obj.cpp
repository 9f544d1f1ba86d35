// zobrix-triangulate's run for callers.

#include <zobrix/zobrix.h>

#include "library/rule_names.h"
#include "triangulate/triangulate_run.h"

namespace zobrix {

int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console, bool only_cut)
{
    return triangulate_obj(model, output, console, only_cut, cut_rule::valid);
}

int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console, bool only_cut,
                    cut_rule rule)
{
    triangulate_request req{model, output, only_cut, face_rule_of(rule)};
    return triangulate_model(&req, console);
}

}  // namespace zobrix
