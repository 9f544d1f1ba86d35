"""Replaces a mesh's faces by the planned triangles, keeping what the faces,
their corners and their outline edges carry: a whole mesh is rebuilt from
arrays, the selected faces of Edit mode (and what arrays cannot carry) go
through bmesh."""

import bmesh
import bpy
import numpy as np

from . import cut_plan

# A corner attribute that rides along while the faces are rebuilt: it tells
# each new corner which old corner it was copied from, for the normals.
SOURCE_LAYER = "zobrix_source_corner"


def mesh_arrays(me):
    n_v, n_l, n_f = len(me.vertices), len(me.loops), len(me.polygons)
    co = np.empty(n_v * 3, dtype=np.float32)
    me.vertices.foreach_get("co", co)
    loop_vertex = np.empty(n_l, dtype=np.int32)
    me.loops.foreach_get("vertex_index", loop_vertex)
    loop_start = np.empty(n_f, dtype=np.int64)
    loop_total = np.empty(n_f, dtype=np.int64)
    buf = np.empty(n_f, dtype=np.int32)
    me.polygons.foreach_get("loop_start", buf)
    loop_start[:] = buf
    me.polygons.foreach_get("loop_total", buf)
    loop_total[:] = buf
    selected = np.empty(n_f, dtype=bool)
    me.polygons.foreach_get("select", selected)
    return co.reshape(-1, 3), loop_vertex, loop_start, loop_total, selected


def corner_normals(me):
    n = np.empty(len(me.loops) * 3, dtype=np.float32)
    if hasattr(me, "calc_normals_split"):
        me.calc_normals_split()
        me.loops.foreach_get("normal", n)
    else:
        me.corner_normals.foreach_get("vector", n)
    return n.reshape(-1, 3)


def rebuild(me, triangles, triangle_face, loop_start):
    """The faces of triangle_face replaced by the triangles (loop numbers of me),
    one bmesh call per triangle and per corner."""
    custom = me.has_custom_normals
    normals = corner_normals(me) if custom else None
    if custom:
        layer = me.attributes.new(SOURCE_LAYER, "INT", "CORNER")
        layer.data.foreach_set("value", np.arange(len(me.loops), dtype=np.int32))
    bm = bmesh.new()
    bm.from_mesh(me)
    faces = bm.faces
    # Adding faces outdates the sequence's index table: keep the old faces aside.
    old_faces = faces[:]
    cut = []
    kept_whole = 0
    # The triangles of one face are consecutive.
    bounds = np.flatnonzero(np.diff(triangle_face)) + 1
    starts = np.concatenate(([0], bounds))
    ends = np.concatenate((bounds, [len(triangle_face)]))
    local = (triangles - loop_start[triangle_face][:, None]).tolist()
    face_numbers = triangle_face[starts].tolist()
    new_face = faces.new
    # One pass of plain Python per triangle: this loop is most of the time.
    for number, s, e in zip(face_numbers, starts.tolist(), ends.tolist()):
        f = old_faces[number]
        loops = f.loops[:]
        made = []
        try:
            for a, b, c in local[s:e]:
                la, lb, lc = loops[a], loops[b], loops[c]
                nf = new_face((la.vert, lb.vert, lc.vert), f)
                made.append(nf)
                na, nb, nc = nf.loops
                na.copy_from(la)
                nb.copy_from(lb)
                nc.copy_from(lc)
        except ValueError:
            # A triangle that the mesh already has as a face: this face stays
            # whole, without the diagonals made for it (new edges, numbered -1
            # until the table is renumbered).
            made_edges = {e for nf in made for e in nf.edges if e.index == -1}
            for nf in made:
                faces.remove(nf)
            for e in made_edges:
                if not e.link_faces:
                    bm.edges.remove(e)
            kept_whole += 1
            continue
        if f.select:
            for nf in made:
                nf.select_set(True)
        cut.append(f)
    bmesh.ops.delete(bm, geom=cut, context="FACES_ONLY")
    bm.to_mesh(me)
    bm.free()
    if custom:
        source = np.empty(len(me.loops), dtype=np.int32)
        layer = me.attributes[SOURCE_LAYER]
        layer.data.foreach_get("value", source)
        me.attributes.remove(layer)
        me.normals_split_custom_set(normals[source])
    me.update()
    return len(cut), kept_whole


# Generic attributes as foreach_get/foreach_set reach them: the property and
# how many numbers each element holds.
ATTRIBUTE_FIELDS = {
    "FLOAT": ("value", 1, np.float32), "INT": ("value", 1, np.int32), "INT8": ("value", 1, np.int32),
    "BOOLEAN": ("value", 1, bool), "FLOAT_VECTOR": ("vector", 3, np.float32),
    "FLOAT2": ("vector", 2, np.float32), "FLOAT_COLOR": ("color", 4, np.float32),
    "BYTE_COLOR": ("color", 4, np.float32),
}

# Data that the mesh keeps outside its generic attributes, per element (the
# selection and hiding are attributes already), and the mesh's flag telling
# whether it has them at all: setting a value makes the layer.
VERTEX_FIELDS = (("bevel_weight", np.float32, "has_bevel_weight_vertex"),)
EDGE_FIELDS = (("use_seam", bool, None), ("use_edge_sharp", bool, None), ("use_freestyle_mark", bool, None),
               ("crease", np.float32, "has_crease_edge"), ("bevel_weight", np.float32, "has_bevel_weight_edge"))
FACE_FIELDS = (("use_smooth", bool, None), ("use_freestyle_mark", bool, None))


def read_field(collection, name, dtype, width=1):
    values = np.empty(len(collection) * width, dtype=dtype)
    collection.foreach_get(name, values)
    return values


def fits_arrays(me):
    """Whether rebuilding from arrays keeps all the mesh has. What clearing the
    geometry would lose and arrays cannot bring back (shape keys, vertex group
    weights, skin, paint masks, face maps, vertex creases, text attributes)
    sends the mesh through bmesh."""
    if me.shape_keys is not None or len(me.skin_vertices) or len(me.vertex_paint_masks) or len(me.face_maps):
        return False
    if me.has_crease_vertex:
        return False
    if any(a.data_type not in ATTRIBUTE_FIELDS for a in me.attributes):
        return False
    users = [ob for ob in bpy.data.objects if ob.data == me]
    return not any(len(ob.vertex_groups) for ob in users)


def duplicate_faces(tri_keys, tri_face, old_keys):
    """The faces (of those cut) that a mesh cannot take cut: one of their
    triangles is a face already, or a triangle made before, which bmesh would
    refuse as it adds the triangles face after face."""
    n_old = len(old_keys)
    keys = np.concatenate((old_keys, tri_keys))
    order = np.lexsort(keys.T[::-1])
    ordered = keys[order]
    same = np.zeros(len(keys), dtype=bool)
    same[1:] = (ordered[1:] == ordered[:-1]).all(axis=1)
    if not same.any():
        return np.zeros(0, dtype=np.int64)
    # Each run of equal keys, and the first of it in the mesh's order.
    run_id = np.cumsum(~same) - 1
    involved_runs = np.unique(run_id[same])
    involved = np.isin(run_id, involved_runs)
    rows = order[involved]
    runs = run_id[involved]
    # Only the few triangles that meet another are walked one by one, in the
    # order bmesh would add them.
    taken = set()
    for r in runs[rows < n_old].tolist():
        taken.add(r)
    dropped = set()
    by_face = {}
    for row, r in zip(rows.tolist(), runs.tolist()):
        if row >= n_old:
            by_face.setdefault(int(tri_face[row - n_old]), []).append((row, r))
    for face in sorted(by_face):
        wanted = [r for _, r in sorted(by_face[face])]
        if len(set(wanted)) < len(wanted) or any(r in taken for r in wanted):
            dropped.add(face)
        else:
            taken.update(wanted)
    return np.array(sorted(dropped), dtype=np.int64)


def rebuild_arrays(me, triangles, triangle_face, loop_vertex, loop_start, loop_total):
    """The faces of triangle_face replaced by the triangles, the mesh rebuilt
    from arrays: the vertices and the edges stay as they are, each new corner
    is an old one (a loop map), each new face takes its old face's data, and
    the new inner edges are added after the old edges with nothing set."""
    n_v, n_e, n_l, n_f = len(me.vertices), len(me.edges), len(me.loops), len(me.polygons)
    tri_verts = loop_vertex[triangles].astype(np.int64)
    old_tris = np.flatnonzero(loop_total == 3)
    old_keys = np.sort(loop_vertex[loop_start[old_tris][:, None] + np.arange(3)].astype(np.int64), axis=1)
    dropped = duplicate_faces(np.sort(tri_verts, axis=1), triangle_face, old_keys)
    if len(dropped):
        keep = ~np.isin(triangle_face, dropped)
        triangles, triangle_face, tri_verts = triangles[keep], triangle_face[keep], tri_verts[keep]
    is_cut = np.zeros(n_f, dtype=bool)
    is_cut[triangle_face] = True
    whole = np.flatnonzero(~is_cut)
    # The new faces in the old faces' order, a cut face's triangles in its place.
    face_map = np.concatenate((whole, triangle_face))
    order = np.argsort(face_map, kind="stable")
    face_map = face_map[order]
    is_triangle = order >= len(whole)
    sizes = np.where(is_triangle, 3, loop_total[face_map])
    new_start = np.cumsum(sizes) - sizes
    n_new_l = int(sizes.sum())
    loop_map = np.empty(n_new_l, dtype=np.int64)
    whole_loops, _ = cut_plan.corners_of(loop_start, loop_total, whole)
    whole_at, _ = cut_plan.corners_of(new_start, sizes, np.flatnonzero(~is_triangle))
    loop_map[whole_at] = whole_loops
    tri_at = new_start[is_triangle][:, None] + np.arange(3)
    loop_map[tri_at] = triangles[order[is_triangle] - len(whole)]
    new_vertex = loop_vertex[loop_map].astype(np.int64)

    # Edges: the old ones first, as they are, then each corner-to-next pair
    # that is none of them.
    edge_verts = read_field(me.edges, "vertices", np.int32, 2).reshape(-1, 2).astype(np.int64)
    next_loop = np.arange(1, n_new_l + 1, dtype=np.int64)
    ends = new_start + sizes - 1
    next_loop[ends] = new_start
    # A corner followed by the corner that followed it in its old face keeps
    # the old corner's edge; only the others (the diagonals) are looked up
    # among the old edges by their vertex pair.
    old_next = np.arange(1, n_l + 1, dtype=np.int64)
    old_next[loop_start + loop_total - 1] = loop_start
    old_loop_edge = read_field(me.loops, "edge_index", np.int32).astype(np.int64)
    loop_edge = np.empty(n_new_l, dtype=np.int64)
    outline = old_next[loop_map] == loop_map[next_loop]
    loop_edge[outline] = old_loop_edge[loop_map[outline]]
    diagonal = np.flatnonzero(~outline)
    a, b = new_vertex[diagonal], new_vertex[next_loop[diagonal]]
    loop_keys = np.minimum(a, b) * n_v + np.maximum(a, b)
    old_edge_keys = edge_verts.min(axis=1) * n_v + edge_verts.max(axis=1)
    sorter = np.argsort(old_edge_keys)
    if n_e:
        at = np.minimum(np.searchsorted(old_edge_keys, loop_keys, sorter=sorter), n_e - 1)
        found = old_edge_keys[sorter[at]] == loop_keys
    else:
        at, found = np.zeros(len(diagonal), dtype=np.int64), np.zeros(len(diagonal), dtype=bool)
    loop_edge[diagonal[found]] = sorter[at[found]]
    inner_keys, inner_of = np.unique(loop_keys[~found], return_inverse=True)
    loop_edge[diagonal[~found]] = n_e + inner_of
    n_new_e = n_e + len(inner_keys)
    new_edge_verts = np.concatenate((edge_verts, np.stack((inner_keys // n_v, inner_keys % n_v), axis=1)))

    # What clearing the geometry takes away, read first.
    co = read_field(me.vertices, "co", np.float32, 3)
    normals = corner_normals(me)[loop_map] if me.has_custom_normals else None
    attributes = []
    for attr in me.attributes:
        field, width, dtype = ATTRIBUTE_FIELDS[attr.data_type]
        attributes.append((attr.name, attr.data_type, attr.domain, field, read_field(attr.data, field, dtype, width)))
    active_attribute = me.attributes.active.name if me.attributes.active else None
    colours = me.color_attributes
    active_colour = colours.active_color.name if colours.active_color else None
    render_colour = colours[colours.render_color_index].name if 0 <= colours.render_color_index < len(colours) else None
    uvs = [(uv.name, read_field(uv.data, "uv", np.float32, 2)) for uv in me.uv_layers]
    uv_active, uv_render = me.uv_layers.active_index, next((i for i, uv in enumerate(me.uv_layers) if uv.active_render), -1)
    fields = []
    for collection, table in ((me.vertices, VERTEX_FIELDS), (me.edges, EDGE_FIELDS), (me.polygons, FACE_FIELDS)):
        fields.append([(name, read_field(collection, name, dtype)) for name, dtype, has in table
                       if has is None or getattr(me, has)])

    me.clear_geometry()
    me.vertices.add(n_v)
    me.vertices.foreach_set("co", co)
    me.edges.add(n_new_e)
    me.edges.foreach_set("vertices", new_edge_verts.astype(np.int32).ravel())
    me.loops.add(n_new_l)
    me.loops.foreach_set("vertex_index", new_vertex.astype(np.int32))
    me.loops.foreach_set("edge_index", loop_edge.astype(np.int32))
    me.polygons.add(len(face_map))
    me.polygons.foreach_set("loop_start", new_start.astype(np.int32))
    me.polygons.foreach_set("loop_total", sizes.astype(np.int32))

    n_inner = n_new_e - n_e

    def remapped(domain, values, width):
        if domain == "POINT":
            return values
        if domain == "CORNER":
            return values.reshape(-1, width)[loop_map].ravel()
        if domain == "FACE":
            return values.reshape(-1, width)[face_map].ravel()
        return np.concatenate((values, np.zeros(n_inner * width, dtype=values.dtype)))

    for name, data_type, domain, field, values in attributes:
        width = ATTRIBUTE_FIELDS[data_type][1]
        out = remapped(domain, values, width)
        if name == ".select_edge" and n_inner:
            face_select = values_of(attributes, ".select_poly")
            if face_select is not None:
                # A new inner edge is selected where its face is, as an added face selects its edges.
                face_of_loop = np.repeat(np.arange(len(face_map)), sizes)
                inner_select = np.zeros(n_inner, dtype=bool)
                inner = loop_edge >= n_e
                inner_select[loop_edge[inner] - n_e] = face_select[face_map][face_of_loop[inner]]
                out[n_e:] = inner_select
        attr = me.attributes.get(name) or me.attributes.new(name, data_type, domain)
        attr.data.foreach_set(field, out)
    for collection, table_values, domain in ((me.vertices, fields[0], "POINT"), (me.edges, fields[1], "EDGE"),
                                             (me.polygons, fields[2], "FACE")):
        for name, values in table_values:
            collection.foreach_set(name, remapped(domain, values, 1))
    for name, values in uvs:
        me.uv_layers.new(name=name, do_init=False).data.foreach_set("uv", values.reshape(-1, 2)[loop_map].ravel())
    if uvs:
        me.uv_layers.active_index = uv_active
        if uv_render >= 0:
            me.uv_layers[uv_render].active_render = True
    if active_attribute is not None and active_attribute in me.attributes:
        me.attributes.active = me.attributes[active_attribute]
    if active_colour is not None and active_colour in colours:
        colours.active_color = colours[active_colour]
    if render_colour is not None and render_colour in colours:
        colours.render_color_index = list(colours).index(colours[render_colour])
    me.update()
    if normals is not None:
        me.normals_split_custom_set(normals)
    me.update()
    return len(np.unique(triangle_face)), len(dropped)


def values_of(attributes, wanted):
    for name, _, _, _, values in attributes:
        if name == wanted:
            return values
    return None


def cut_mesh(zobrix, me, matrix_world, rule, only_selected):
    """Cuts the faces of 4 corners or more (the selected ones only, if asked);
    returns how many were cut and how many had to stay whole."""
    co, loop_vertex, loop_start, loop_total, selected = mesh_arrays(me)
    wanted = loop_total >= 4
    if only_selected:
        wanted &= selected
    faces = np.flatnonzero(wanted)
    if len(faces) == 0:
        return 0, 0
    triangles, triangle_face = cut_plan.plan_cut(zobrix, co, loop_vertex, loop_start, loop_total, faces,
                                                 matrix_world, rule)
    if not only_selected and fits_arrays(me):
        return rebuild_arrays(me, triangles, triangle_face, loop_vertex, loop_start, loop_total)
    return rebuild(me, triangles, triangle_face, loop_start)
