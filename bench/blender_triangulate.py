"""The add-on's cut against Blender's own Triangulate, side by side in one run.
blender --background --factory-startup --python bench/blender_triangulate.py -- [FACES]

A grid of FACES faces (a million by default): quads, and every fifth an
n-gon of 5 to 8 corners, slightly bumped, with a UV layer. Each cut runs in
a Blender of its own on the same mesh, so that its peak memory (ru_maxrss,
the mesh's making included) is its own; the figures are the cut's wall
time and peak memory, and their ratios to Blender's own operator
(bpy.ops.mesh.quads_convert_to_tris in Edit mode, all selected). The add-on
is taken from blender/ beside this folder, the module from PYTHONPATH."""

import subprocess

import os
import resource
import sys
import time

import bmesh
import bpy
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "blender"))
args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
faces_wanted = int(args[0]) if args else 1_000_000


def grid_mesh(n_faces):
    """Quads on a grid, every fifth cell a polygon of 5 to 8 corners along its edges."""
    side = int(np.ceil(np.sqrt(n_faces)))
    rng = np.random.default_rng(5)
    # Each cell has its own corners, so a cell may have extra corners on its
    # outline without touching its neighbours' faces.
    verts, faces = [], []
    count = 0
    for i in range(side):
        for j in range(side):
            if count == n_faces:
                break
            extra = (count % 5 == 0) * (1 + count % 4)
            ring = [(0, 0), (1, 0)] + [(1, (k + 1) / (extra + 1)) for k in range(extra)] + [(1, 1), (0, 1)]
            start = len(verts)
            for x, y in ring:
                verts.append((i + x * 0.9, j + y * 0.9, rng.uniform(-0.05, 0.05)))
            faces.append(range(start, start + len(ring)))
            count += 1
    me = bpy.data.meshes.new("bench")
    me.from_pydata(verts, [], faces)
    me.uv_layers.new(name="UVMap")
    return me


def timed(base, cut):
    ob = bpy.data.objects.new("bench", base)
    bpy.context.scene.collection.objects.link(ob)
    ob.select_set(True)
    bpy.context.view_layer.objects.active = ob
    start = time.perf_counter()
    cut(ob)
    seconds = time.perf_counter() - start
    return seconds, len(ob.data.polygons), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def blender_operator(ob):
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="SELECT")
    bpy.ops.mesh.quads_convert_to_tris()
    bpy.ops.object.mode_set(mode="OBJECT")


def blender_bmesh(ob):
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.triangulate(bm, faces=bm.faces[:])
    bm.to_mesh(ob.data)
    bm.free()


def zobrix_operator(ob):
    assert bpy.ops.object.zobrix_triangulate() == {"FINISHED"}


CUTS = {"quads_convert_to_tris": blender_operator, "bmesh.ops.triangulate": blender_bmesh,
        "zobrix_triangulate": zobrix_operator}


def one_cut(name):
    import addon_utils
    addon_utils.enable("zobrix_triangulate", default_set=True, handle_error=None)
    start = time.perf_counter()
    base = grid_mesh(faces_wanted)
    made = time.perf_counter() - start
    seconds, triangles, peak = timed(base, CUTS[name])
    print("RESULT %s %.3f %d %.0f %.1f" % (name, seconds, triangles, peak, made))


def main():
    rows = []
    for name in CUTS:
        run = subprocess.run([bpy.app.binary_path, "--background", "--factory-startup", "--python",
                              os.path.abspath(__file__), "--", str(faces_wanted), name],
                             capture_output=True, text=True)
        line = [l for l in run.stdout.splitlines() if l.startswith("RESULT ")]
        if run.returncode != 0 or not line:
            print(run.stdout[-2000:], run.stderr[-2000:])
            raise SystemExit("the cut %s failed" % name)
        words = line[0].split()
        rows.append((name, float(words[2]), int(words[3]), float(words[4])))
    print("%d faces; each cut in a Blender of its own" % faces_wanted)
    print("%-24s %9s %7s %11s %9s %7s" % ("cut", "seconds", "ratio", "triangles", "peak MiB", "ratio"))
    ref_s, ref_m = rows[0][1], rows[0][3]
    for name, seconds, triangles, peak in rows:
        print("%-24s %9.2f %7.2f %11d %9.0f %7.2f" % (name, seconds, seconds / ref_s, triangles, peak,
                                                    peak / ref_m))


if len(args) > 1:
    one_cut(args[1])
else:
    main()
