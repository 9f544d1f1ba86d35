/*
 * Builds two pieces of the import's summary as strings without a final line break, each empty when
 * there is nothing to tell. One walks a fixed table of wordings against the model's counters, the
 * other joins file names and failure reasons into sentences.
 */
#include "import/import_summary.h"

#include "text/decimal_text.h"

namespace {

struct kind_words {
    left_out_kind kind;
    const char* one;
    const char* many;
};

// In the order a reader looks for them: what was lost of the shape first.
const kind_words kinds[] = {
    {left_bad_face, "face naming no vertex", "faces naming no vertex"},
    {left_face_on_bad_vertex, "face on an unreadable vertex", "faces on an unreadable vertex"},
    {left_short_face, "face of fewer than three corners", "faces of fewer than three corners"},
    {left_huge_face, "face too big for one model", "faces too big for one model"},
    {left_bad_vertex, "unreadable vertex", "unreadable vertices"},
    {left_unused_vertex, "vertex no face uses", "vertices no face uses"},
    {left_texture_vertex, "texture coordinate (vt)", "texture coordinates (vt)"},
    {left_normal, "normal (vn)", "normals (vn)"},
    {left_parameter_vertex, "parameter vertex (vp)", "parameter vertices (vp)"},
    {left_line, "line element (l)", "line elements (l)"},
    {left_point, "point element (p)", "point elements (p)"},
    {left_free_form, "free-form geometry line", "free-form geometry lines"},
    {left_material_library, "material library (mtllib)", "material libraries (mtllib)"},
    {left_material_use, "material use (usemtl)", "material uses (usemtl)"},
    {left_smoothing, "smoothing group line (s)", "smoothing group lines (s)"},
    {left_object_name, "object name (o)", "object names (o)"},
    {left_comment, "comment", "comments"},
    {left_other, "other line", "other lines"},
};

}  // namespace

std::string left_out_text(const obj_model* m)
{
    std::string text;
    for (const kind_words& k : kinds) {
        // The count is looked up by the row's own kind, so rows can be reordered freely, but a
        // kind without a row would go untold.
        unsigned long long n = m->left_out[k.kind];
        if (n == 0)
            continue;
        // text is empty only before the first kind with a count, so the opening words come once:
        // counts 2 and 1 give "Left out: 2 normals (vn), 1 comment."
        text += text.empty() ? "Left out: " : ", ";
        text += decimal(n).text;
        text += ' ';
        text += n == 1 ? k.one : k.many;
    }
    if (!text.empty())
        text += ".";
    return text;
}

std::string earlier_parts_text(const std::vector<std::string>& removed, const std::vector<std::string>& not_removed)
{
    std::string s;
    if (!removed.empty()) {
        s = "Removed ";
        // Three names a, b, c join as "a, b and c"; with two, the last test comes first and gives
        // "a and b".
        for (std::size_t i = 0; i < removed.size(); ++i)
            s += (i == 0 ? "" : i + 1 == removed.size() ? " and " : ", ") + removed[i];
        s += removed.size() == 1 ? ", a part of an earlier import in more parts." : ", parts of an earlier import in more parts.";
    }
    // Each entry must be a name, ": " and a reason. The split is at the last ": ", so the name may
    // hold one itself but the reason may not.
    for (const std::string& why : not_removed)
        s += (s.empty() ? "" : "\n") + std::string("Could not remove ") + why.substr(0, why.rfind(": ")) +
             ", a part of an earlier import in more parts: " + why.substr(why.rfind(": ") + 2);
    return s;
}
