"""A scene made here for the add-on's tests: two objects whose faces carry
everything the cut must keep, one of them mirrored and far from the origin."""

import math
import random

import bpy
import numpy as np


def outlines(rnd):
    """The faces' corners, each face its own list of points; a few of them share vertices."""
    def jitter(p, amount=1e-3):
        # Many decimals, so that the exported text rounds them.
        return tuple(c + rnd.uniform(-amount, amount) for c in p)

    arrow = [(0, 0, 0), (2, 0, 0), (2, -1, 0), (4, 1, 0), (2, 3, 0), (2, 2, 0), (0, 2, 0)]
    hexagon = [(6 + math.cos(a), math.sin(a), 0.3 if i % 2 else -0.3)
               for i, a in enumerate(k * math.pi / 3 for k in range(6))]
    star = [((1.0 if i % 2 else 0.45) * math.cos(i * math.pi / 10) + 10,
             (1.0 if i % 2 else 0.45) * math.sin(i * math.pi / 10), 0.05 * math.sin(3 * i))
            for i in range(20)]
    comb = [(0, -5, 0), (5, -5, 0), (5, -3, 0), (4, -3, 0), (4, -4.5, 0), (3, -4.5, 0),
            (3, -3, 0), (2, -3, 0), (2, -4.5, 0.2), (1, -4.5, 0), (1, -3, 0), (0, -3, 0)]
    # A nearly flat pentagon whose corners come close to a line.
    sliver = [(12, -5, 0), (16, -5, 0), (16.000001, -4.9999, 0), (14, -4.99995, 0), (12, -4.9999, 0)]
    faces = [[jitter(p) for p in f] for f in (arrow, hexagon, star, comb)]
    faces.append([jitter(p, 1e-7) for p in sliver])
    return faces


def build_mesh(name, rnd):
    verts, faces = [], []
    for f in outlines(rnd):
        faces.append(list(range(len(verts), len(verts) + len(f))))
        verts.extend(f)
    hexagon = faces[1]
    # A quad and a triangle on the hexagon's outline edges.
    quad_far = [(8.5, 0.2, 0.1), (8.2, 1.9, -0.2)]
    verts.extend(quad_far)
    faces.append([hexagon[0], len(verts) - 2, len(verts) - 1, hexagon[1]])
    verts.append((6.5, -2.0, 0.0))
    faces.append([hexagon[5], len(verts) - 1, hexagon[0]][::-1])
    me = bpy.data.meshes.new(name)
    me.from_pydata(verts, [], faces)
    me.update()
    n_f, n_l, n_e = len(me.polygons), len(me.loops), len(me.edges)

    for layer_name in ("UVMap", "Second"):
        uv = me.uv_layers.new(name=layer_name)
        uv.data.foreach_set("uv", np.array([rnd.random() for _ in range(2 * n_l)], dtype=np.float32))
    colour = me.color_attributes.new("Paint", "FLOAT_COLOR", "CORNER")
    colour.data.foreach_set("color", np.array([rnd.random() for _ in range(4 * n_l)], dtype=np.float32))
    points = me.color_attributes.new("Dots", "BYTE_COLOR", "POINT")
    points.data.foreach_set("color", np.array([rnd.random() for _ in range(4 * len(verts))], dtype=np.float32))
    me.polygons.foreach_set("material_index", np.array([i % 2 for i in range(n_f)], dtype=np.int32))
    me.polygons.foreach_set("use_smooth", np.array([i % 3 != 0 for i in range(n_f)], dtype=bool))
    # Tells the tests which face a triangle came from.
    me.attributes.new("fixture_face", "INT", "FACE").data.foreach_set("value", np.arange(n_f, dtype=np.int32))
    me.edges.foreach_set("use_seam", np.array([i % 3 == 0 for i in range(n_e)], dtype=bool))
    me.edges.foreach_set("use_edge_sharp", np.array([i % 4 == 1 for i in range(n_e)], dtype=bool))
    if hasattr(me.edges[0], "crease"):
        me.edges.foreach_set("crease", np.array([(i % 5) / 5 for i in range(n_e)], dtype=np.float32))
    if hasattr(me.edges[0], "bevel_weight"):
        me.edges.foreach_set("bevel_weight", np.array([(i % 7) / 7 for i in range(n_e)], dtype=np.float32))
    for m in ("First", "Second"):
        me.materials.append(bpy.data.materials.get(m) or bpy.data.materials.new(m))
    if hasattr(me, "use_auto_smooth"):
        me.use_auto_smooth = True
    normals = []
    for _ in range(n_l):
        v = np.array([rnd.uniform(-0.5, 0.5), rnd.uniform(-0.5, 0.5), 1.0])
        normals.append(tuple(v / np.linalg.norm(v)))
    me.normals_split_custom_set(normals)
    me.update()
    return me


def build_scene(seed=7):
    """A fresh scene with the two objects, both selected."""
    # A new empty file: the preferences, and so the add-ons enabled, stay.
    bpy.ops.wm.read_homefile(use_empty=True, use_factory_startup=True)
    rnd = random.Random(seed)
    near = bpy.data.objects.new("Near", build_mesh("Near", rnd))
    far = bpy.data.objects.new("Far", build_mesh("Far", rnd))
    far.location = (10000.3, -20000.7, 5000.1)
    far.rotation_euler = (0.3, -0.2, 1.1)
    far.scale = (-1.5, 1.0, 0.75)
    # An object without a mesh among those selected.
    marker = bpy.data.objects.new("Marker", None)
    for ob in (near, far, marker):
        bpy.context.scene.collection.objects.link(ob)
        ob.select_set(True)
    bpy.context.view_layer.objects.active = near
    return near, far
