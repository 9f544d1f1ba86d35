"""Replaces a mesh's faces by the planned triangles, keeping what the faces,
their corners and their outline edges carry."""

import bmesh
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
    """The faces of triangle_face replaced by the triangles (loop numbers of me)."""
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
    return rebuild(me, triangles, triangle_face, loop_start)
