/*
 * Writes a cut mesh as glTF 2.0, either as JSON with a separate buffer file or as one binary file
 * holding both. lay_out first works out where each primitive's vertex data and indices will lie;
 * json_of turns those offsets into views and accessors, and write_buffer then produces the bytes.
 * Nothing compares the two at run time, so the order and sizes in lay_out and write_buffer must
 * change together. Geometry is streamed to the output, while the JSON text is built whole in
 * memory because its length goes ahead of it in the binary form.
 */
#include "triangulate/gltf_write.h"

#include "geometry/ieee_rules.h"
#include "text/command_option.h"
#include "text/decimal_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// These are OpenGL's numbers, which glTF uses unchanged in an accessor's componentType and a
// view's target.
constexpr int component_float = 5126;
constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;

// Where each of a primitive's accessors lies in the buffer.
struct primitive_layout {
    // An attribute the primitive lacks takes no room, so its offset equals that of the part after
    // it. Such an offset means nothing by itself: test the primitive's attributes before using it.
    unsigned long long position, normal, uv, colour, indices;  // offsets
    int index_bytes;                                            // 1, 2 or 4
};

// Indices of the smallest type that holds them: glTF keeps the largest
// value of each type for restarting a strip, so it is never an index.
int index_bytes_for(std::size_t vertices)
{
    // The largest index is one less than the vertex count. So 255 vertices use indices up to 254
    // and fit in one byte, while 256 would need index 255, the reserved value, and take two. In
    // the same way 65535 vertices fit in two bytes and 65536 take four.
    return vertices <= 0xff ? 1 : vertices <= 0xffff ? 2 : 4;
}

// Rounds up to a multiple of four: 66 becomes 68, while 68 and 0 stay as they are. It serves both
// the index data and the JSON of the binary form.
unsigned long long padded(unsigned long long n)
{
    return (n + 3) & ~3ull;
}

// Gives the primitives their places one after another, in the order write_buffer writes them:
// positions, normals, texture coordinates, colours, indices. For example, 5 vertices with
// positions alone and 2 triangles put the positions at 0 and the indices at 60; the 6 one-byte
// indices end at 66, and the next primitive starts at 68.
std::vector<primitive_layout> lay_out(const mesh_build* m, unsigned long long* total)
{
    std::vector<primitive_layout> lay;
    unsigned long long at = 0;
    for (const mesh_primitive& p : m->primitives) {
        primitive_layout l{};
        const unsigned long long n = p.vertices.count;
        l.position = at;
        at += 12 * n;
        l.normal = at;
        if (p.attributes & has_normal)
            at += 12 * n;
        l.uv = at;
        if (p.attributes & has_uv)
            at += 8 * n;
        l.colour = at;
        if (p.attributes & has_colour)
            at += 12 * n;
        l.indices = at;
        l.index_bytes = index_bytes_for(p.vertices.count);
        // Floats must start at a multiple of four. The vertex data keeps to that by itself, being
        // made of 4-byte numbers, but one-byte and two-byte indices may not, so the padding comes
        // after them. write_indices emits the same number of filler bytes.
        at = padded(at + static_cast<unsigned long long>(l.index_bytes) * index_count(&p));
        lay.push_back(l);
    }
    *total = at;
    return lay;
}

// A JSON string: valid UTF-8 as it stands, each byte that does not begin
// or continue a well-formed character becoming U+FFFD, which JSON readers
// require.
void add_string(std::string* j, std::string_view s)
{
    j->push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                j->push_back('\\');
                j->push_back(static_cast<char>(c));
            } else if (c < 0x20 || c == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                j->append("\\u00");
                j->push_back(hex[c >> 4]);
                j->push_back(hex[c & 15]);
            } else {
                j->push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // The length a lead byte announces, and the range its second byte
        // must be in (no overlong forms, no surrogates, nothing past U+10FFFF).
        std::size_t n = 0;
        // The usual range of a continuation byte, narrowed below for four lead bytes. After e0, a
        // second byte under a0 would spell a character that fits in two bytes; after ed, one over
        // 9f would spell a surrogate. A byte that is no valid lead leaves n at 0 and is replaced.
        unsigned char lo = 0x80, hi = 0xbf;
        if (c >= 0xc2 && c <= 0xdf)
            n = 2;
        else if (c >= 0xe0 && c <= 0xef) {
            n = 3;
            lo = c == 0xe0 ? 0xa0 : 0x80;
            hi = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            n = 4;
            lo = c == 0xf0 ? 0x90 : 0x80;
            hi = c == 0xf4 ? 0x8f : 0xbf;
        }
        // The length test comes first, so a character cut short by the end of the string is
        // refused before its missing bytes are read.
        bool whole = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; whole && k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            whole = k == 1 ? d >= lo && d <= hi : d >= 0x80 && d <= 0xbf;
        }
        if (whole) {
            j->append(s.substr(i, n));
            i += n;
        } else {
            // Steps on by a single byte, so whatever follows the bad one is judged afresh and a
            // good character after it survives. The bytes e2 82 41 give two replacement characters
            // and then "A".
            j->append("\xef\xbf\xbd");
            ++i;
        }
    }
    j->push_back('"');
}

void add_number(std::string* j, unsigned long long n)
{
    j->append(decimal(n).text);
}

// The float's own value, exactly: the shortest text that reads back as
// the same double, which a reader comparing in either precision finds equal.
void add_float(std::string* j, float f)
{
    // The shortest form of a double takes at most 24 characters, so the result fits and r.ec needs
    // no test. 0.1f comes out as 0.10000000149011612. An infinity or NaN would come out as a word
    // that JSON does not allow, so the caller must pass finite values.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, static_cast<double>(f));
    j->append(text, r.ptr);
}

void add_floats(std::string* j, const float* f, int n)
{
    j->push_back('[');
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            j->push_back(',');
        add_float(j, f[k]);
    }
    j->push_back(']');
}

// A relative URI for a file's name: every byte but the unreserved ones and
// the folder separator written as %XX.
std::string uri_of(const std::string& path)
{
    // Works on bytes, not characters: "a b.png" becomes "a%20b.png", and a UTF-8 letter of two
    // bytes becomes two %XX groups. A percent sign already in the name is escaped too, so pass a
    // plain path and never one already encoded.
    static const char hex[] = "0123456789ABCDEF";
    std::string u;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            u.push_back(static_cast<char>(c));
        } else {
            u.push_back('%');
            u.push_back(hex[c >> 4]);
            u.push_back(hex[c & 15]);
        }
    }
    return u;
}

// The texture's name as seen from the output's folder.
std::string texture_uri(const obj_material* m, const std::string& out_folder)
{
    namespace fs = std::filesystem;
    // The name may have been written with backslashes, which are ordinary characters outside
    // Windows. Turning them into slashes lets the path split into folders on any system.
    std::string name = m->texture;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    try {
        // The material's folder and the name are joined as plain text, so a folder that is not
        // empty must already end in a separator.
        fs::path file = fs::path(name).is_absolute() ? fs::path(name) : fs::path(m->folder + name);
        fs::path from = fs::absolute(fs::path(out_folder.empty() ? "." : out_folder)).lexically_normal();
        // Both paths are made absolute and normal first, because lexically_relative compares them
        // part by part without looking at the disk. From /w/out, the file /w/tex/a.png becomes
        // ../tex/a.png.
        fs::path rel = fs::absolute(file).lexically_normal().lexically_relative(from);
        if (!rel.empty())
            return uri_of(rel.generic_string());
        // No relative path exists when the two have different roots, such as two Windows drives,
        // so the full path is given.
        return "file://" + uri_of(fs::absolute(file).generic_string());
    } catch (const fs::filesystem_error&) {
        // fs::absolute can throw, for instance when the current folder cannot be found. The name
        // as the material gave it is then used, and the export goes on.
        return uri_of(name);
    }
}

// Appends one bufferView. The caller keeps *first across calls on the same text, as it decides
// whether a comma goes before the entry.
void add_view(std::string* j, bool* first, unsigned long long offset, unsigned long long length, int target)
{
    j->append(*first ? "" : ",");
    *first = false;
    j->append("{\"buffer\":0,\"byteOffset\":");
    add_number(j, offset);
    j->append(",\"byteLength\":");
    add_number(j, length);
    j->append(",\"target\":");
    add_number(j, static_cast<unsigned long long>(target));
    j->push_back('}');
}

// Appends one accessor at offset 0 of the given view. bounds is null except for positions, for
// which glTF requires the smallest and largest value of each axis.
void add_accessor(std::string* j, bool* first, std::size_t view, int component, unsigned long long count,
                  const char* type, const mesh_primitive* bounds)
{
    j->append(*first ? "" : ",");
    *first = false;
    j->append("{\"bufferView\":");
    add_number(j, view);
    j->append(",\"componentType\":");
    add_number(j, static_cast<unsigned long long>(component));
    j->append(",\"count\":");
    add_number(j, count);
    j->append(",\"type\":\"");
    j->append(type);
    j->push_back('"');
    if (bounds) {
        j->append(",\"min\":");
        add_floats(j, bounds->low, 3);
        j->append(",\"max\":");
        add_floats(j, bounds->high, 3);
    }
    j->push_back('}');
}

// The materials part, with the textures and images it needs.
void add_materials(std::string* j, const mesh_build* m, const material_reading* materials,
                   const std::string& out_folder)
{
    // glTF does not allow empty arrays, so the part is left out entirely when there is nothing to
    // list; textures and images below follow the same rule.
    if (m->materials.empty())
        return;
    std::vector<std::string> images;
    // Materials that share a picture share one image entry. The key is the finished URI, so two
    // spellings of a path that normalise to the same file also meet here.
    std::map<std::string, std::size_t> image_of;
    std::string list;
    for (std::size_t k = 0; k < m->materials.size(); ++k) {
        // The entry is written even when no definition of that name is found, in opaque white with
        // no texture. Skipping it would shift the later materials, which primitives refer to by
        // position in this list.
        const obj_material* mat = material_named(materials, m->materials[k]);
        const float colour[4] = {mat ? mat->colour[0] : 1.0f, mat ? mat->colour[1] : 1.0f,
                                 mat ? mat->colour[2] : 1.0f, mat ? mat->alpha : 1.0f};
        list.append(k > 0 ? ",{\"name\":" : "{\"name\":");
        add_string(&list, m->materials[k]);
        list.append(",\"pbrMetallicRoughness\":{\"baseColorFactor\":");
        add_floats(&list, colour, 4);
        if (mat && !mat->texture.empty()) {
            const std::string uri = texture_uri(mat, out_folder);
            auto found = image_of.find(uri);
            if (found == image_of.end()) {
                found = image_of.emplace(uri, images.size()).first;
                images.push_back(uri);
            }
            list.append(",\"baseColorTexture\":{\"index\":");
            add_number(&list, found->second);
            list.push_back('}');
        }
        // An OBJ material is a plastic one: no metal, its highlight spread.
        list.append(",\"metallicFactor\":0,\"roughnessFactor\":1}");
        // Without an alphaMode, glTF treats a material as opaque and ignores its alpha.
        if (colour[3] < 1)
            list.append(",\"alphaMode\":\"BLEND\"");
        list.push_back('}');
    }
    j->append(",\"materials\":[");
    j->append(list);
    j->push_back(']');
    if (images.empty())
        return;
    j->append(",\"textures\":[");
    // Texture k uses image k, one to one, so the index stored in image_of serves for both lists.
    for (std::size_t k = 0; k < images.size(); ++k) {
        j->append(k > 0 ? ",{\"source\":" : "{\"source\":");
        add_number(j, k);
        j->push_back('}');
    }
    j->append("],\"images\":[");
    for (std::size_t k = 0; k < images.size(); ++k) {
        j->append(k > 0 ? ",{\"uri\":" : "{\"uri\":");
        add_string(j, images[k]);
        j->push_back('}');
    }
    j->push_back(']');
}

// The k-th object of a list begun, with its name unless that is empty.
void open_named(std::string* j, std::size_t k, const std::string& name)
{
    // A non-empty name leaves a comma behind it, so the caller must add at least one more member
    // before closing the object.
    j->append(k > 0 ? ",{" : "{");
    if (!name.empty()) {
        j->append("\"name\":");
        add_string(j, name);
        j->push_back(',');
    }
}

// Builds the whole JSON text. Nodes and meshes run in parallel: node k shows mesh k and both bear
// the same name. lay must hold one entry per primitive, in the order of m->primitives.
std::string json_of(const mesh_build* m, const material_reading* materials, const gltf_target* to,
                    const std::vector<primitive_layout>& lay, unsigned long long total)
{
    std::string j = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"zobrix-triangulate ";
    j.append(zobrix_version());
    j.append("\"},\"scene\":0,\"scenes\":[{");
    if (!m->nodes.empty()) {
        j.append("\"nodes\":[");
        for (std::size_t k = 0; k < m->nodes.size(); ++k) {
            j.append(k > 0 ? "," : "");
            add_number(&j, k);
        }
        j.push_back(']');
    }
    j.append("}]");
    // With no nodes the scene is empty and the text ends here, naming no meshes, buffer or
    // materials, since their arrays would be empty.
    if (m->nodes.empty()) {
        j.push_back('}');
        return j;
    }
    j.append(",\"nodes\":[");
    for (std::size_t k = 0; k < m->nodes.size(); ++k) {
        open_named(&j, k, m->nodes[k]);
        j.append("\"mesh\":");
        add_number(&j, k);
        j.push_back('}');
    }
    // Each accessor has a view of its own, in the order of the buffer.
    std::string accessors, views, meshes;
    bool first_accessor = true, first_view = true;
    std::size_t next = 0;
    // Primitives are visited in buffer order, which need not group them by node, so the text of
    // each is gathered under its node and placed in that node's mesh at the end.
    std::vector<std::string> primitives_of(m->nodes.size());
    for (std::size_t p = 0; p < m->primitives.size(); ++p) {
        const mesh_primitive& prim = m->primitives[p];
        const primitive_layout& l = lay[p];
        const unsigned long long n = prim.vertices.count;
        std::string& text = primitives_of[prim.node];
        text.append(text.empty() ? "{\"attributes\":{" : ",{\"attributes\":{");
        const struct {
            unsigned char has;
            const char* name;
            unsigned long long offset, bytes;
            const char* type;
        } attributes[] = {{0, "POSITION", l.position, 12, "VEC3"},
                          {has_normal, "NORMAL", l.normal, 12, "VEC3"},
                          {has_uv, "TEXCOORD_0", l.uv, 8, "VEC2"},
                          {has_colour, "COLOR_0", l.colour, 12, "VEC3"}};
        bool first_attribute = true;
        for (const auto& a : attributes) {
            // Positions have 0 in this field and so are never skipped. The same 0 makes them the
            // attribute that gets bounds.
            if (a.has && !(prim.attributes & a.has))
                continue;
            text.append(first_attribute ? "\"" : ",\"");
            first_attribute = false;
            text.append(a.name);
            text.append("\":");
            add_number(&text, next);
            add_view(&views, &first_view, a.offset, a.bytes * n, array_buffer);
            add_accessor(&accessors, &first_accessor, next, component_float, n, a.type, a.has ? nullptr : &prim);
            // One counter numbers both views and accessors, as they are added in pairs. A
            // primitive with positions and texture coordinates takes 0 and 1, its indices take 2,
            // and the next primitive starts at 3.
            ++next;
        }
        text.append("},\"indices\":");
        add_number(&text, next);
        add_view(&views, &first_view, l.indices, static_cast<unsigned long long>(l.index_bytes) * index_count(&prim),
                 element_array_buffer);
        // The component type must agree with index_bytes, which also set the view's length: 5121
        // for one byte, 5123 for two, 5125 for four, all unsigned.
        add_accessor(&accessors, &first_accessor, next, l.index_bytes == 1 ? 5121 : l.index_bytes == 2 ? 5123 : 5125,
                     index_count(&prim), "SCALAR", nullptr);
        ++next;
        if (prim.material != no_attribute) {
            text.append(",\"material\":");
            add_number(&text, prim.material);
        }
        text.append(",\"mode\":4}");
    }
    j.append("],\"meshes\":[");
    for (std::size_t k = 0; k < m->nodes.size(); ++k) {
        open_named(&j, k, m->nodes[k]);
        j.append("\"primitives\":[");
        j.append(primitives_of[k]);
        j.append("]}");
    }
    j.append("],\"accessors\":[");
    j.append(accessors);
    j.append("],\"bufferViews\":[");
    j.append(views);
    j.append("],\"buffers\":[{\"byteLength\":");
    add_number(&j, total);
    // In the binary form the buffer has no uri, which tells a reader to take it from the file's
    // own binary chunk.
    if (to->bin) {
        j.append(",\"uri\":");
        add_string(&j, uri_of(to->bin_uri));
    }
    j.append("}]");
    add_materials(&j, m, materials, to->folder);
    j.push_back('}');
    return j;
}

// Writes the low byte first whatever the machine's own order, as glTF requires. p needs no
// alignment.
void put_u32(char* p, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::memcpy(p, b, 4);
}

void put_float(char* p, float f)
{
    // Copying the bits keeps the float exact and avoids reading it through a pointer of another
    // type: 1.0f gives 0x3f800000, written as 00 00 80 3f.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_u32(p, bits);
}

void write_u32(output* o, std::uint32_t v)
{
    put_u32(output_space(o, 4), v);
    output_commit(o, 4);
}

// A normal of unit length, from the double of its length (finite and not
// zero: the faces with any other normal have none).
Vector unit_normal(const Vector& n)
{
    // The square of a float is exact as a double (48 bits of 53), so a
    // compiler that fuses a square into the sum after it changes no bit.
    const double x = n.x, y = n.y, z = n.z;
    const double xx = x * x;
    const double yy = y * y;
    const double zz = z * z;
    // In double the squares neither overflow nor vanish: a component of 1e-30 squares to 1e-60,
    // which as a float would be 0 and lead to a division by zero. The normal (0, 3, 4) has length
    // 5 and gives (0, 0.6, 0.8).
    const double length = std::sqrt(xx + yy + zz);
    return Vector{static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// One attribute of every vertex of the primitive: what says which, and how
// many floats each.
void write_floats(output* o, const mesh_primitive* p, const model_plan* plan, unsigned char which)
{
    // This is the table whose values check_entries tested for being finite, rather than
    // plan->point, from which the faces are cut.
    const vertex_table* pos = text_positions(plan);
    for (std::size_t i = 0; i < p->vertices.count; ++i) {
        const mesh_corner& c = list_at(&p->vertices, i);
        float f[3];
        int n = 3;
        // 0 stands for positions, which have no flag of their own. For a flag, every corner of the
        // primitive must have that attribute, since no_attribute is not tested for before the
        // lookup.
        if (which == 0) {
            const Vector& v = vertex_at(pos, c.vertex);
            f[0] = v.x, f[1] = v.y, f[2] = v.z;
        } else if (which == has_normal) {
            const Vector v = unit_normal(vertex_at(&plan->normal, c.normal));
            f[0] = v.x, f[1] = v.y, f[2] = v.z;
        } else if (which == has_uv) {
            const uv_pair& t = list_at(&plan->uv, c.uv);
            f[0] = t.u;
            // OBJ measures v upwards from the bottom of the picture and glTF downwards from the
            // top, so 0.25 becomes 0.75.
            f[1] = 1.0f - t.v;
            n = 2;
        } else {
            // Colours are looked up by the position's index, as they belong to the vertex and a
            // corner has no colour index of its own.
            const Vector& v = vertex_at(&plan->colour, c.vertex);
            f[0] = in_unit(v.x), f[1] = in_unit(v.y), f[2] = in_unit(v.z);
        }
        // Room is asked for the largest case, three floats, but just the bytes filled are
        // committed: 8 for a texture coordinate, 12 otherwise.
        char* at = output_space(o, 12);
        for (int k = 0; k < n; ++k)
            put_float(at + 4 * k, f[k]);
        output_commit(o, static_cast<std::size_t>(4 * n));
    }
}

void write_indices(output* o, const mesh_primitive* p, int bytes)
{
    // A block of indices at a time: on a little-endian machine a block of
    // the type kept is already the file's bytes.
    const bool wide = p->wide.count > 0;
    const std::size_t blocks = wide ? p->wide.blocks.size() : p->narrow.blocks.size();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t n = wide ? p->wide.blocks[b].size() : p->narrow.blocks[b].size();
        char* at = output_space(o, n * static_cast<std::size_t>(bytes));
        // The direct copy needs the stored type to be as wide as the file's. Indices kept in two
        // bytes but written in one, for a primitive of 255 vertices or fewer, take the loop below,
        // as does any big-endian machine.
        if (std::endian::native == std::endian::little && bytes == (wide ? 4 : 2)) {
            std::memcpy(at, wide ? static_cast<const void*>(p->wide.blocks[b].data()) : p->narrow.blocks[b].data(),
                        n * static_cast<std::size_t>(bytes));
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                // The low bytes are written first and the higher ones dropped. Nothing is lost,
                // because index_bytes_for chose a width that holds the largest index.
                const std::uint32_t v = wide ? p->wide.blocks[b][i] : p->narrow.blocks[b][i];
                for (int k = 0; k < bytes; ++k)
                    at[i * static_cast<std::size_t>(bytes) + static_cast<std::size_t>(k)] =
                        static_cast<char>(static_cast<unsigned char>(v >> (8 * k)));
            }
        }
        output_commit(o, n * static_cast<std::size_t>(bytes));
    }
    const unsigned long long n = static_cast<unsigned long long>(bytes) * index_count(p);
    // Four zero bytes are prepared and from none to three of them committed, so six one-byte
    // indices are followed by two. Uncommitted bytes do not count towards the output.
    std::memset(output_space(o, 4), 0, 4);
    output_commit(o, static_cast<std::size_t>(padded(n) - n));
}

// Follows lay_out step by step, down to the order of the flags in the inner loop. A part added,
// dropped or moved here without the same change there would leave later offsets pointing at the
// wrong bytes.
void write_buffer(output* o, const mesh_build* m, const model_plan* plan)
{
    for (const mesh_primitive& p : m->primitives) {
        write_floats(o, &p, plan, 0);
        for (unsigned char which : {has_normal, has_uv, has_colour})
            if (p.attributes & which)
                write_floats(o, &p, plan, which);
        write_indices(o, &p, index_bytes_for(p.vertices.count));
    }
}

}  // namespace

// With to->bin set, the JSON and the buffer go to separate outputs and the result is true.
// Otherwise both go to to->json, and false means the file would pass glb_limit; nothing has been
// written at that point.
bool gltf_write(const mesh_build* m, const model_plan* plan, const material_reading* materials,
                const gltf_target* to)
{
    unsigned long long total = 0;
    const std::vector<primitive_layout> lay = lay_out(m, &total);
    std::string json = json_of(m, materials, to, lay, total);
    if (to->bin) {
        output_write(to->json, json.data(), json.size());
        write_buffer(to->bin, m, plan);
        return true;
    }
    // The binary form: a header, the JSON padded with blanks to four bytes,
    // and the buffer, each part headed by its length and kind.
    json.append(padded(json.size()) - json.size(), ' ');
    // The file header takes 12 bytes and each chunk header 8. JSON of 1001 bytes is padded to
    // 1004, and with a buffer of 68 the length is 12 + 8 + 1004 + 8 + 68 = 1100. The limit is
    // checked on this wide sum, before the casts to 32 bits below could cut it short.
    const unsigned long long length = 12 + 8 + json.size() + (total > 0 ? 8 + total : 0);
    if (length > glb_limit)
        return false;
    output* o = to->json;
    output_write(o, "glTF", 4);
    write_u32(o, 2);
    write_u32(o, static_cast<std::uint32_t>(length));
    write_u32(o, static_cast<std::uint32_t>(json.size()));
    output_write(o, "JSON", 4);
    output_write(o, json.data(), json.size());
    // An empty buffer gets no chunk, and the length above leaves out its header too. total is
    // already a multiple of four, so this chunk needs no padding of its own.
    if (total > 0) {
        write_u32(o, static_cast<std::uint32_t>(total));
        // The kind is four bytes long and its last is a zero, so the length is given explicitly.
        output_write(o, "BIN\0", 4);
        write_buffer(o, m, plan);
    }
    return true;
}
