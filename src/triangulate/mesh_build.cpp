/*
 * Gathers triangles piece by piece into primitives keyed by node, material and attributes,
 * numbering equal corners once in each. mesh_start comes first, then mesh_add for the pieces in
 * file order, since the current names carry over from one piece to the next, and mesh_done last.
 * For a triangle, primitive_for picks the primitive, shared_index finds or makes each corner's
 * vertex, and add_index stores its number.
 */
#include "triangulate/mesh_build.h"

namespace {

// A name's number is its place in the list, so list and map grow together; a name that comes back
// gets its old number.
std::uint32_t named(std::vector<std::string>* names, std::map<std::string, std::uint32_t>* index,
                    const std::string& name)
{
    auto found = index->find(name);
    if (found != index->end())
        return found->second;
    const std::uint32_t k = static_cast<std::uint32_t>(names->size());
    names->push_back(name);
    index->emplace(name, k);
    return k;
}

unsigned char attributes_of(const mesh_corner* c, unsigned char coloured)
{
    return static_cast<unsigned char>((c->uv != no_attribute ? has_uv : 0) |
                                      (c->normal != no_attribute ? has_normal : 0) | (coloured ? has_colour : 0));
}

std::uint32_t primitive_for(mesh_build* m, unsigned char attributes)
{
    // The shortcut compares attributes alone, which is enough because take_switch clears
    // last_primitive at each change of node or material.
    if (m->last_primitive != no_attribute && m->last_attributes == attributes)
        return m->last_primitive;
    // Names are numbered only when a triangle needs them, so a group or material without triangles
    // leaves no entry.
    if (m->node == no_attribute)
        m->node = named(&m->nodes, &m->node_named, m->node_name);
    if (m->material == no_attribute && m->material_given)
        m->material = named(&m->materials, &m->material_named, m->material_name);
    const auto key = std::make_tuple(m->node, m->material_given ? m->material : no_attribute, attributes);
    auto found = m->primitive_of.find(key);
    std::uint32_t p;
    if (found != m->primitive_of.end()) {
        p = found->second;
    } else {
        p = static_cast<std::uint32_t>(m->primitives.size());
        m->primitives.emplace_back();
        mesh_primitive& made = m->primitives.back();
        made.node = std::get<0>(key);
        made.material = std::get<1>(key);
        made.attributes = attributes;
        m->primitive_of.emplace(key, p);
    }
    m->last_primitive = p;
    m->last_attributes = attributes;
    return p;
}

// The corner's vertex in primitive p, made when it is the first to name
// its three.
std::uint32_t shared_index(mesh_build* m, std::uint32_t p, const mesh_corner* c)
{
    // One chain for each model vertex runs through all primitives, hence the test of s.primitive.
    // link ends at the slot holding no_attribute, where a new entry is hooked on.
    std::uint32_t* link = &m->first[c->vertex];
    while (*link != no_attribute) {
        shared_corner& s = list_at(&m->shared, *link);
        if (s.primitive == p) {
            const mesh_corner& known = list_at(&m->primitives[p].vertices, s.index);
            if (known.uv == c->uv && known.normal == c->normal)
                return s.index;
        }
        link = &s.next;
    }
    mesh_primitive& prim = m->primitives[p];
    const std::uint32_t index = static_cast<std::uint32_t>(prim.vertices.count);
    list_push(&prim.vertices, *c);
    const Vector& v = vertex_at(m->positions, c->vertex);
    const float xyz[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
        if (index == 0 || xyz[k] < prim.low[k])
            prim.low[k] = xyz[k];
        if (index == 0 || xyz[k] > prim.high[k])
            prim.high[k] = xyz[k];
    }
    *link = static_cast<std::uint32_t>(m->shared.count);
    list_push(&m->shared, shared_corner{p, index, no_attribute});
    // 65,535 is the restart value of 16-bit indices, never an index: from
    // there on the primitive's indices are 32 bits.
    if (index == 0xffff) {
        // At index 65,535 narrow holds numbers up to 65,534; they move to wide in order, and
        // add_index, now seeing 65,536 vertices, puts the new one after them.
        for (std::size_t i = 0; i < prim.narrow.count; ++i)
            list_push(&prim.wide, static_cast<std::uint32_t>(list_at(&prim.narrow, i)));
        prim.narrow = block_list<std::uint16_t>();
    }
    return index;
}

void add_index(mesh_primitive* p, std::uint32_t index)
{
    if (p->vertices.count <= 0xffff)
        list_push(&p->narrow, static_cast<std::uint16_t>(index));
    else
        list_push(&p->wide, index);
}

void take_switch(mesh_build* m, const mesh_switch* s)
{
    if (s->kind == mesh_switch_kind::node) {
        m->node_name = s->name;
        m->node = no_attribute;
    } else {
        m->material_name = s->name;
        m->material_given = true;
        m->material = no_attribute;
    }
    // Without this the next triangle with the same attributes would land in the primitive from
    // before the change.
    m->last_primitive = no_attribute;
}

}  // namespace

void mesh_start(mesh_build* m, const model_plan* plan)
{
    *m = mesh_build{};
    m->positions = text_positions(plan);
    m->first.assign(plan->point.count, no_attribute);
    m->material_given = false;
    m->node = no_attribute;
    m->material = no_attribute;
    m->last_primitive = no_attribute;
    m->last_attributes = 0;
    m->triangles = 0;
}

void mesh_add(mesh_build* m, const mesh_piece* piece)
{
    std::size_t next_switch = 0;
    const std::size_t triangles = piece->coloured.size();
    // Runs one step past the last triangle: with 2 triangles, a switch with triangles_before 2 is
    // taken at t = 2 and holds for the next piece. Switches must be in ascending order.
    for (std::size_t t = 0; t <= triangles; ++t) {
        while (next_switch < piece->switches.size() && piece->switches[next_switch].triangles_before == t)
            take_switch(m, &piece->switches[next_switch++]);
        if (t == triangles)
            break;
        const mesh_corner* c = &piece->corners[3 * t];
        // The first corner's attributes stand for all three.
        const std::uint32_t p = primitive_for(m, attributes_of(c, piece->coloured[t]));
        for (int k = 0; k < 3; ++k) {
            // Must precede add_index, which picks the width by the vertex count this call may
            // raise.
            const std::uint32_t index = shared_index(m, p, &c[k]);
            add_index(&m->primitives[p], index);
        }
        ++m->triangles;
    }
}

std::size_t index_count(const mesh_primitive* p)
{
    // One of the two is always empty, so the sum is the length of the one in use.
    return p->narrow.count + p->wide.count;
}

void mesh_done(mesh_build* m)
{
    // Assigning a new vector gives the memory back, which clear() need not do; mesh_add can't be
    // called after this, as it indexes first.
    m->first = std::vector<std::uint32_t>();
    m->shared = block_list<shared_corner>();
}
