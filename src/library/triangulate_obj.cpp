// zobrix-triangulate's run for callers.

#include <zobrix/zobrix.h>

#include "geometry/arithmetic_check.h"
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
    return triangulate_obj(model, output, console, only_cut, rule, nullptr);
}

int triangulate_obj(const std::string& model, const std::string& output, std::FILE* console, bool only_cut,
                    cut_rule rule, const std::atomic<bool>* stop)
{
    // A failed arithmetic check is told as a message and status 1, not as an exception; with a
    // null console the status is the only sign.
    if (const char* failure = arithmetic_check_failure()) {
        if (console)
            std::fprintf(console, "%s\n", failure);
        return 1;
    }
    // The braces fill the fields by position, so their order must match that of
    // triangulate_request. stop is set separately and may be null, as the shorter overloads pass
    // it.
    triangulate_request req{model, output, only_cut, face_rule_of(rule)};
    req.stop = stop;
    return triangulate_model(&req, console);
}

}  // namespace zobrix
