#include "convert/conversion.h"

#include "convert/model_scan.h"
#include "convert/polygon_export.h"
#include "text/decimal_text.h"

namespace {

void list_groups(std::FILE* con, const model_scan* s)
{
    for (std::size_t i = 0; i < s->group_list.size(); ++i) {
        std::string_view name = s->names[s->group_list[i]];
        std::fprintf(con, " %s %.*s\n", decimal(i).text, static_cast<int>(name.size()), name.data());
    }
}

}  // namespace

bool convert_model(output* out, polygon_list* list, std::FILE* con, const char* text,
                   std::size_t size, const char* arg, const char* outfile)
{
    std::fprintf(con, "\nReading %s for vertex count...\n", arg);
    model_scan scan;
    scan_model(&scan, text, size);
    list_groups(con, &scan);
    if (scan.vertex_lines == 0 || scan.vertex_lines > max_vertices)
        return false;
    std::fprintf(con, "Allocating memory for %s vertices.\n", decimal(scan.vertex_lines).text);
    export_polygons(out, list, con, &scan, text, outfile);
    return true;
}
