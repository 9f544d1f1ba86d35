"""The add-on's tests, run inside Blender:
blender --background --factory-startup --python-exit-code 1 --python test_addon.py -- COMMAND ADDONS TMP [missing]

COMMAND is the built zobrix-triangulate, ADDONS the folder holding the add-on,
TMP a folder of the test's own. With "missing", only the tests of a missing
module run (Blender then started without the module on its path)."""

import importlib
import os
import subprocess
import sys

import addon_utils
import bmesh
import bpy
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixture  # noqa: E402
from runner import run_tests  # noqa: E402
from obj_faces import read_faces  # noqa: E402

args = sys.argv[sys.argv.index("--") + 1:]
COMMAND, ADDONS, TMP = args[:3]
MISSING = args[3:] == ["missing"]
RULES = ("valid", "exact", "robust", "delaunay")
sys.path.insert(0, ADDONS)


def enable():
    addon_utils.enable("zobrix_triangulate", default_set=True, handle_error=None)
    assert hasattr(bpy.types, "MESH_OT_zobrix_triangulate"), "the add-on did not register"


def export(name):
    path = os.path.join(TMP, name)
    bpy.ops.wm.obj_export(filepath=path)
    return path


def command_cut(model, rule):
    out = model[:-4] + "_" + rule + "_tri.obj"
    run = subprocess.run([COMMAND, "--rule", rule, model, out], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return out


def expected_per_face(model, cut):
    """For each face of the model, the triangles the command wrote in its place."""
    faces, triangles = read_faces(model), read_faces(cut)
    grouped, k = [], 0
    for face in faces:
        count = len(face[2]) - 2
        grouped.append(triangles[k:k + count])
        k += count
    assert k == len(triangles), "the command wrote more triangles than the faces give"
    return faces, grouped


def test_object_mode_cuts_as_the_command_by_each_rule():
    cuts = {}
    for rule in RULES:
        fixture.build_scene()
        model = export("model_%s.obj" % rule)
        expected = sorted(read_faces(command_cut(model, rule)))
        result = bpy.ops.object.zobrix_triangulate(rule=rule)
        assert result == {"FINISHED"}, result
        got = sorted(read_faces(export("cut_%s.obj" % rule)))
        assert len(got) == len(expected), (rule, len(got), len(expected))
        missing = [f for f in expected if f not in got]
        assert not missing, "%s: %d triangles differ, the first %r" % (rule, len(missing), missing[:1])
        cuts[rule] = got
    # The fixture's faces are cut differently by some rules: the rule reaches the cut.
    assert len({tuple(c) for c in cuts.values()}) > 1, "every rule gave the same triangles"


def test_edit_mode_cuts_the_selected_faces_only():
    near, far = fixture.build_scene()
    model = export("model_edit.obj")
    faces, grouped = expected_per_face(model, command_cut(model, "valid"))
    bpy.ops.object.mode_set(mode="EDIT")
    assert bpy.context.mode == "EDIT_MESH"
    for ob in (near, far):
        bm = bmesh.from_edit_mesh(ob.data)
        for f in bm.faces:
            f.select_set(False)
        for f in bm.faces:
            if f.material_index == 1:
                f.select_set(True)
        bmesh.update_edit_mesh(ob.data)
    assert bpy.ops.mesh.zobrix_triangulate(rule="valid") == {"FINISHED"}
    assert bpy.context.mode == "EDIT_MESH", "the operator left Edit mode"
    bpy.ops.object.mode_set(mode="OBJECT")
    expected = []
    for face, triangles in zip(faces, grouped):
        expected.extend(triangles if face[1] == "Second" else [face])
    got = sorted(read_faces(export("cut_edit.obj")))
    assert got == sorted(expected), "the selected faces were not cut as the command cuts them, or others were"
    assert any(len(f[2]) > 3 for f in got), "no face was left whole"


def snapshot(me):
    """What each face, corner and edge carries, by the fixture's face number and vertex numbers."""
    normals = np.empty(len(me.loops) * 3, dtype=np.float32)
    if hasattr(me, "calc_normals_split"):
        me.calc_normals_split()
        me.loops.foreach_get("normal", normals)
    else:
        me.corner_normals.foreach_get("vector", normals)
    normals = normals.reshape(-1, 3)
    source = me.attributes["fixture_face"].data
    paint = me.color_attributes["Paint"].data
    faces = {}
    for p in me.polygons:
        corners = {}
        for li in p.loop_indices:
            corners[me.loops[li].vertex_index] = (
                tuple(tuple(uv.data[li].uv) for uv in me.uv_layers), tuple(paint[li].color), normals[li])
        faces.setdefault(source[p.index].value, []).append((p.material_index, p.use_smooth, corners))
    edges = {}
    for e in me.edges:
        edges[tuple(sorted(e.vertices))] = (e.use_seam, e.use_edge_sharp, getattr(e, "crease", 0.0),
                                            getattr(e, "bevel_weight", 0.0))
    dots = [tuple(c.color) for c in me.color_attributes["Dots"].data]
    return faces, edges, dots


def test_what_the_faces_carry_is_kept():
    near, far = fixture.build_scene()
    before = {ob.name: snapshot(ob.data) for ob in (near, far)}
    assert bpy.ops.object.zobrix_triangulate() == {"FINISHED"}
    for ob in (near, far):
        me = ob.data
        assert me.has_custom_normals, "the custom normals were dropped"
        assert [uv.name for uv in me.uv_layers] == ["UVMap", "Second"]
        old_faces, old_edges, old_dots = before[ob.name]
        faces, edges, dots = snapshot(me)
        assert dots == old_dots, "the point colours changed"
        assert sorted(faces) == sorted(old_faces)
        for number, pieces in faces.items():
            (material, smooth, old_corners), = old_faces[number]
            n = len(old_corners)
            if n > 3:
                assert len(pieces) == n - 2, (ob.name, number, len(pieces))
            for piece_material, piece_smooth, corners in pieces:
                assert len(corners) == 3 or n == 3
                assert (piece_material, piece_smooth) == (material, smooth), (ob.name, number)
                for vertex, (uvs, colour, normal) in corners.items():
                    old_uvs, old_colour, old_normal = old_corners[vertex]
                    assert uvs == old_uvs, (ob.name, number, vertex, "UV")
                    assert colour == old_colour, (ob.name, number, vertex, "colour")
                    assert float(np.dot(normal, old_normal)) > 0.99999, (ob.name, number, vertex, normal, old_normal)
        inner = sum(len(c) - 3 for (_, _, c), in old_faces.values() if len(c) > 3)
        assert len(edges) == len(old_edges) + inner, (ob.name, len(edges), len(old_edges), inner)
        for key, flags in edges.items():
            if key in old_edges:
                assert flags == old_edges[key], (ob.name, key, flags, old_edges[key])
            else:
                assert flags == (False, False, 0.0, 0.0), (ob.name, key, "new inner edge", flags)
        # Every corner's edge joins its vertex to the next corner's, and the
        # mesh is one Blender itself finds nothing to mend in.
        for poly in me.polygons:
            loops = [me.loops[i] for i in poly.loop_indices]
            for k, loop in enumerate(loops):
                pair = {loop.vertex_index, loops[(k + 1) % len(loops)].vertex_index}
                assert set(me.edges[loop.edge_index].vertices) == pair, (ob.name, poly.index, k, "corner's edge")
        assert not me.validate(), (ob.name, "the mesh needed mending")


def test_a_face_whose_triangle_exists_stays_whole():
    # A pentagon and a quad; a later triangle of the pentagon's cut is a
    # face already, which a mesh cannot have twice: the triangles made
    # before it, and their new diagonal, must go again.
    import zobrix
    fixture.build_scene()
    verts = [(0, 0, 0), (2, 0, 0), (2, 1, 0), (1, 2, 0), (0, 1, 0), (3, 0, 0), (4, 0, 0), (4, 1, 0.2), (3, 1, 0)]
    pentagon = (0, 1, 2, 3, 4)
    cut = zobrix.cut_faces(np.array(verts, dtype=np.float32), [5], pentagon).tolist()

    def diagonals(t):
        return {frozenset(p) for p in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])) if (p[0] - p[1]) % 5 not in (1, 4)}
    # The existing triangle: one with an earlier triangle whose diagonal is not its own.
    later = next(k for k in range(1, 3) if diagonals(cut[0]) - diagonals(cut[k]))
    me = bpy.data.meshes.new("Doubled")
    me.from_pydata(verts, [], [pentagon, (5, 6, 7, 8), tuple(cut[later])])
    ob = bpy.data.objects.new("Doubled", me)
    bpy.context.scene.collection.objects.link(ob)
    for other in bpy.context.selected_objects:
        other.select_set(False)
    ob.select_set(True)
    edges = len(me.edges)
    assert bpy.ops.object.zobrix_triangulate() == {"FINISHED"}
    sizes = sorted(len(p.vertices) for p in me.polygons)
    assert sizes == [3, 3, 3, 5], sizes
    assert tuple(me.polygons[0].vertices) == pentagon
    assert len(me.edges) == edges + 1, "a diagonal of the face left whole was kept"


def test_the_menus_offer_the_operators():
    for menu, idname in ((bpy.types.VIEW3D_MT_edit_mesh_faces, "mesh.zobrix_triangulate"),
                         (bpy.types.VIEW3D_MT_object, "object.zobrix_triangulate")):
        funcs = getattr(menu.draw, "_draw_funcs", [])
        assert any(getattr(f, "__module__", "").startswith("zobrix_triangulate") for f in funcs), menu


def test_a_missing_module_is_told():
    # Whatever this machine has installed, Blender's Python sees no zobrix
    # but what the cases put in a folder of their own.
    sys.path[:] = [p for p in sys.path if not any(n.startswith("zobrix.") for n in _listing(p))]
    folder = os.path.join(TMP, "site")
    os.makedirs(folder, exist_ok=True)
    sys.path.insert(0, folder)
    tag = sys.implementation.cache_tag.replace("cpython-", "")
    cases = (
        (None, "was not found by Blender's Python %d.%d" % sys.version_info[:2]),
        ("zobrix.cpython-29-x86_64-linux-gnu.so", "was built for another Python than Blender's"),
        ("zobrix.cpython-%s-%s.so" % (tag, sys.implementation._multiarch), "could not be loaded"),
    )
    for name, told in cases:
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
        if name:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"not a library")
        importlib.invalidate_caches()
        sys.modules.pop("zobrix", None)
        near, _ = fixture.build_scene()
        count = len(near.data.polygons)
        try:
            bpy.ops.object.zobrix_triangulate()
        except RuntimeError as error:
            message = str(error)
        else:
            raise AssertionError("no error for %s" % name)
        assert told in message and "python3-zobrix" in message and "In Blender" in message, message
        assert "Traceback" not in message, message
        assert len(near.data.polygons) == count


def _listing(folder):
    try:
        return os.listdir(folder or ".")
    except OSError:
        return []


def main():
    enable()
    tests = [test_a_missing_module_is_told] if MISSING else [
        test_the_menus_offer_the_operators,
        test_object_mode_cuts_as_the_command_by_each_rule,
        test_edit_mode_cuts_the_selected_faces_only,
        test_what_the_faces_carry_is_kept,
        test_a_face_whose_triangle_exists_stays_whole,
    ]
    if not MISSING:
        import zobrix
        assert os.path.dirname(zobrix.__file__) == os.environ.get("ZOBRIX_MODULE_DIR"), zobrix.__file__
    failed = run_tests(tests)
    if failed:
        raise SystemExit("failed: " + ", ".join(failed))


main()
