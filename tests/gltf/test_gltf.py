"""zobrix-triangulate's glTF files: each one the validator passes (no error,
no warning), read back here face for face against the OBJ file the same run
writes, with the same position, texture coordinate, normal and colour at
every corner; the materials of the libraries, the nodes of the groups, the
console text byte for byte."""
import json
import math
import os
import pathlib
import re
import shutil
import struct
import subprocess

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
COMMAND = os.environ.get("ZOBRIX_TRIANGULATE", "")


def run(folder, *args, threads=None):
    if not COMMAND or not os.access(COMMAND, os.X_OK):
        pytest.skip("ZOBRIX_TRIANGULATE names no command")
    env = dict(os.environ)
    if threads:
        env["ZOBRIX_THREADS"] = str(threads)
    p = subprocess.run([COMMAND, *args], cwd=folder, capture_output=True, text=True, timeout=120, env=env)
    # The time taken is the only part of the text that changes.
    out = re.sub(r" in \d+\.\d\d s\.", " in T s.", p.stdout)
    return p.returncode, out, p.stderr


def validate(*paths):
    """The validator's verdict on each file: it must pass them all."""
    node = shutil.which("node")
    if not node or not (HERE / "node_modules" / "gltf-validator").is_dir():
        pytest.skip("no node, or no npm packages in tests/gltf (tools/deps.sh installs them)")
    p = subprocess.run([node, str(HERE / "validate.mjs"), *map(str, paths)], capture_output=True, text=True)
    assert p.returncode == 0, p.stdout + p.stderr


# --- reading a glTF back ---------------------------------------------------

def read_gltf(path):
    """The JSON and the buffer, from a .glb or a .gltf with its .bin."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] == b"glTF":
        magic, version, length = struct.unpack_from("<4sII", data, 0)
        assert version == 2 and length == len(data)
        json_length, kind = struct.unpack_from("<I4s", data, 12)
        assert kind == b"JSON" and json_length % 4 == 0
        doc = json.loads(data[20:20 + json_length])
        buffer = b""
        if 20 + json_length < len(data):
            bin_length, kind = struct.unpack_from("<I4s", data, 20 + json_length)
            assert kind == b"BIN\0"
            buffer = data[28 + json_length:28 + json_length + bin_length]
        return doc, buffer
    doc = json.loads(data)
    buffer = b""
    if doc.get("buffers"):
        buffer = (pathlib.Path(path).parent / doc["buffers"][0]["uri"]).read_bytes()
    return doc, buffer


COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}
FORMATS = {5121: "B", 5123: "H", 5125: "I", 5126: "f"}


def accessor(doc, buffer, index):
    a = doc["accessors"][index]
    view = doc["bufferViews"][a["bufferView"]]
    n = COMPONENTS[a["type"]]
    fmt = "<" + FORMATS[a["componentType"]] * (n * a["count"])
    values = struct.unpack_from(fmt, buffer, view["byteOffset"] + a.get("byteOffset", 0))
    assert struct.calcsize(fmt) == view["byteLength"]
    return [values[i:i + n] if n > 1 else values[i] for i in range(0, len(values), n)]


def gltf_triangles(path):
    """{(node, material): [triangle, ...]}: each triangle three corners of
    (position, uv, normal, colour), uv as glTF counts it; and the index type
    of each primitive."""
    doc, buffer = read_gltf(path)
    materials = [m.get("name") for m in doc.get("materials", [])]
    found, index_types = {}, {}
    for node in doc.get("nodes", []):
        for prim in doc["meshes"][node["mesh"]]["primitives"]:
            assert prim.get("mode", 4) == 4
            att = prim["attributes"]
            columns = {k: accessor(doc, buffer, v) for k, v in att.items()}
            indices = accessor(doc, buffer, prim["indices"])
            count = len(columns["POSITION"])
            assert all(len(c) == count for c in columns.values())
            assert max(indices) < count and len(indices) % 3 == 0
            corners = [tuple(columns[k][i] if k in columns else None
                             for k in ("POSITION", "TEXCOORD_0", "NORMAL", "COLOR_0")) for i in indices]
            key = (node.get("name", ""), materials[prim["material"]] if "material" in prim else None)
            assert key not in found or found[key] is not None
            found.setdefault(key, []).extend(tuple(corners[i:i + 3]) for i in range(0, len(corners), 3))
            index_types.setdefault(key, []).append(doc["accessors"][prim["indices"]]["componentType"])
            bounds = doc["accessors"][att["POSITION"]]
            xs = list(zip(*columns["POSITION"]))
            assert bounds["min"] == [min(x) for x in xs] and bounds["max"] == [max(x) for x in xs]
    return found, index_types


# --- the OBJ file's triangles ----------------------------------------------

def f32(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def unit(n):
    length = math.sqrt(sum(c * c for c in n))
    return tuple(f32(c / length) for c in n)


def obj_triangles(path):
    """The same from an OBJ file of triangles as the glTF should hold them:
    the text's floats, v turned over, normals of unit length, colours."""
    v, vt, vn = [], [], []
    node, material = "", None
    found = {}

    def index(word, table):
        k = int(word)
        return table[k - 1] if k > 0 else table[k]

    for line in pathlib.Path(path).read_text().splitlines():
        words = line.split("#")[0].split()
        if not words:
            continue
        key, rest = words[0], words[1:]
        if key == "v":
            v.append((tuple(f32(x) for x in rest[:3]),
                      tuple(min(max(f32(x), 0.0), 1.0) for x in rest[3:6]) if len(rest) >= 6 else None))
        elif key == "vt":
            vt.append((f32(rest[0]), f32(1.0 - f32(rest[1]) if len(rest) > 1 else 1.0)))
        elif key == "vn":
            vn.append(unit(tuple(f32(x) for x in rest)))
        elif key in ("o", "g"):
            node = " ".join(rest)
        elif key == "usemtl":
            material = " ".join(rest)
        elif key == "f":
            assert len(rest) == 3, line
            corners = []
            for entry in rest:
                parts = entry.split("/") + ["", ""]
                position, colour = index(parts[0], v)
                corners.append((position, index(parts[1], vt) if parts[1] else None,
                                index(parts[2], vn) if parts[2] else None, colour))
            found.setdefault((node, material), []).append(tuple(corners))
    return found


def same_corners(got, want):
    """Exact positions, texture coordinates and colours; normals to the last bits."""
    assert got.keys() == want.keys()
    for key in want:
        assert len(got[key]) == len(want[key]), key
        for g_tri, w_tri in zip(got[key], want[key]):
            for g, w in zip(g_tri, w_tri):
                assert g[0] == w[0] and g[1] == w[1] and g[3] == w[3], (key, g, w)
                assert (g[2] is None) == (w[2] is None), (key, g, w)
                if w[2] is not None:
                    assert max(abs(a - b) for a, b in zip(g[2], w[2])) < 1e-6, (key, g, w)


def both_ways(tmp_path, model_name, *options):
    """The OBJ, .glb and .gltf outputs of one model; the console texts."""
    texts = {}
    for out in ("out.obj", "out.glb", "out.gltf"):
        status, text, err = run(tmp_path, *options, model_name, out)
        assert status == 0 and err == "", err
        texts[out] = text
    validate(tmp_path / "out.glb", tmp_path / "out.gltf")
    want = obj_triangles(tmp_path / "out.obj")
    for out in ("out.glb", "out.gltf"):
        got, _ = gltf_triangles(tmp_path / out)
        same_corners(got, want)
    return texts


# --- the tests --------------------------------------------------------------

@pytest.mark.parametrize("rule", ["valid", "exact", "robust", "delaunay"])
def test_the_example_holds_the_obj_outputs_triangles(tmp_path, rule):
    shutil.copy(SOURCE / "examples" / "house.obj", tmp_path / "house.obj")
    texts = both_ways(tmp_path, "house.obj", "--rule", rule)
    got, index_types = gltf_triangles(tmp_path / "out.glb")
    assert [k[0] for k in got] == ["front", "walls", "roof", "door", "floor"]
    assert all(t == [5121] or t == [5121, 5121] for t in index_types.values())
    assert texts["out.glb"].endswith("The glTF holds 22 triangles in 6 primitives of 5 nodes, with 42 vertices.\n"
                                     "Wrote out.glb in T s.\n")
    assert texts["out.gltf"].endswith("Wrote out.gltf and out.bin in T s.\n")
    # The JSON names its buffer; the binary form holds it.
    doc, _ = read_gltf(tmp_path / "out.gltf")
    assert doc["buffers"][0]["uri"] == "out.bin"
    assert "uri" not in read_gltf(tmp_path / "out.glb")[0]["buffers"][0]


MATERIALS = """\
# Two materials, a library that is not there, and one no library defines.
mtllib two.mtl missing.mtl
o plate
v 0 0 0
v 2 0 0
v 2 2 0
v 1 1 0
v 0 2 0
vt 0 0
vt 1 0
vt 1 1
vt 0.5 0.25
vt 0 1
vn 0 0 3
usemtl wood
f 1/1/1 2/2/1 3/3/1 4/4/1 5/5/1
usemtl glass
f 1/1/1 2/2/1 4/4/1
usemtl wood
f 2/2/1 3/3/1 4/4/1
usemtl nowhere
f 3/3/1 5/5/1 4/4/1
"""

LIBRARY = """\
newmtl wood
Kd 0.8 0.5 0.25
map_Kd -s 1 1 1 -o 0.5 textures/wood grain.png
newmtl glass
Kd 0.25 0.5 1.5
Tr 0.75
newmtl wood
Kd 0 0 0
"""


def test_materials_come_from_the_libraries_and_a_missing_one_is_told(tmp_path):
    (tmp_path / "plate.obj").write_text(MATERIALS)
    (tmp_path / "two.mtl").write_text(LIBRARY)
    (tmp_path / "textures").mkdir()
    (tmp_path / "textures" / "wood grain.png").write_bytes(
        bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de"
                      "0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082"))
    texts = both_ways(tmp_path, "plate.obj")
    assert texts["out.glb"] == (
        "Read plate.obj: 5 vertices, 4 faces.\n"
        "Cut 1 face of four or more corners into 3 triangles.\n"
        "Material library missing.mtl: No such file or directory; its materials are written as the default.\n"
        "No material library read defines material nowhere; it is written as the default.\n"
        "The glTF holds 6 triangles in 3 primitives of 1 node, with 11 vertices.\n"
        "Wrote out.glb in T s.\n")
    doc, _ = read_gltf(tmp_path / "out.glb")
    assert doc["materials"] == [
        {"name": "wood", "pbrMetallicRoughness": {"baseColorFactor": [0.800000011920929, 0.5, 0.25, 1],
                                                  "baseColorTexture": {"index": 0},
                                                  "metallicFactor": 0, "roughnessFactor": 1}},
        {"name": "glass", "pbrMetallicRoughness": {"baseColorFactor": [0.25, 0.5, 1, 0.25],
                                                   "metallicFactor": 0, "roughnessFactor": 1},
         "alphaMode": "BLEND"},
        {"name": "nowhere", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1],
                                                     "metallicFactor": 0, "roughnessFactor": 1}}]
    assert doc["images"] == [{"uri": "textures/wood%20grain.png"}]
    assert [m["primitives"][0]["material"] for m in doc["meshes"]] == [0]
    assert [p.get("material") for p in doc["meshes"][0]["primitives"]] == [0, 1, 2]


def test_a_library_that_is_no_plain_file_is_not_read(tmp_path):
    # A pipe nobody writes to would hold the run up for ever.
    os.mkfifo(tmp_path / "pipe.mtl")
    (tmp_path / "p.obj").write_text("mtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n")
    status, text, err = run(tmp_path, "p.obj", "p.glb")
    assert (status, err) == (0, "")
    assert "Material library pipe.mtl: not a plain file; its materials are written as the default.\n" in text


def test_a_texture_is_named_from_the_outputs_folder(tmp_path):
    (tmp_path / "model").mkdir()
    (tmp_path / "model" / "plate.obj").write_text(MATERIALS)
    (tmp_path / "model" / "two.mtl").write_text(LIBRARY)
    (tmp_path / "out").mkdir()
    status, _, err = run(tmp_path, "model/plate.obj", "out/plate.glb")
    assert status == 0 and err == ""
    doc, _ = read_gltf(tmp_path / "out" / "plate.glb")
    assert doc["images"] == [{"uri": "../model/textures/wood%20grain.png"}]


CUBE = """\
o cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 1 0 0
vn 0 1 0
vn -1 0 0
f 4/1/1 3/2/1 2/3/1 1/4/1
f 5/1/2 6/2/2 7/3/2 8/4/2
f 1/1/3 2/2/3 6/3/3 5/4/3
f 2/1/4 3/2/4 7/3/4 6/4/4
f 3/1/5 4/2/5 8/3/5 7/4/5
f 4/1/6 1/2/6 5/3/6 8/4/6
"""


def test_corners_are_shared_only_where_vertex_uv_and_normal_all_agree(tmp_path):
    # Each cube corner meets three faces of three normals: 24 vertices, not 8.
    (tmp_path / "cube.obj").write_text(CUBE + "f 1/1/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 3/1/1\n")
    texts = both_ways(tmp_path, "cube.obj")
    assert "The glTF holds 14 triangles in 1 primitive of 1 node, with 27 vertices.\n" in texts["out.glb"]


COLOURS = """\
g painted
v 0 0 0 1 0 0
v 1 0 0 0 1 0
v 1 1 0 0 0 1.5
v 0 1 0 -1 1 1
f 1 2 3 4
g bare
v 2 0 0
v 3 0 0
v 3 1 0
f 5 6 7
f -1 -2 -3
"""


def test_vertex_colours_and_no_uvs_nor_normals(tmp_path):
    (tmp_path / "c.obj").write_text(COLOURS)
    both_ways(tmp_path, "c.obj")
    doc, _ = read_gltf(tmp_path / "out.glb")
    painted, bare = (m["primitives"] for m in doc["meshes"])
    assert [sorted(p["attributes"]) for p in painted] == [["COLOR_0", "POSITION"]]
    assert [sorted(p["attributes"]) for p in bare] == [["POSITION"]]
    assert "materials" not in doc


def test_more_than_65535_vertices_take_32_bit_indices(tmp_path):
    # A strip of quads: 2 x 40,000 vertices in one group, and a group of
    # three vertices after it, whose indices take a byte each.
    n = 40_000
    lines = ["g long"]
    lines += [f"v {i} {j} 0" for i in range(n) for j in (0, 1)]
    lines += [f"f {2 * i + 1} {2 * i + 3} {2 * i + 4} {2 * i + 2}" for i in range(n - 1)]
    lines += ["g short", "v 0 0 1", "v 1 0 1", "v 1 1 1", "f -3 -2 -1"]
    (tmp_path / "long.obj").write_text("\n".join(lines) + "\n")
    both_ways(tmp_path, "long.obj")
    got, index_types = gltf_triangles(tmp_path / "out.glb")
    assert index_types == {("long", None): [5125], ("short", None): [5121]}
    assert len(got[("long", None)]) == 2 * (n - 1)
    # Its text is hundreds of chunks: the same bytes on one thread and on four.
    for threads in (1, 4):
        assert run(tmp_path, "long.obj", f"t{threads}.glb", threads=threads)[0] == 0
    assert (tmp_path / "t1.glb").read_bytes() == (tmp_path / "t4.glb").read_bytes() == (tmp_path / "out.glb").read_bytes()


def test_a_primitive_of_65535_vertices_still_takes_16_bit_indices(tmp_path):
    # 65,535 vertices: indices up to 65,534, never the restart value; one more
    # vertex and they are 32-bit.
    for count, kind in ((65_535, 5123), (65_536, 5125)):
        lines = [f"v {i} {i % 7} {i % 3}" for i in range(count)]
        lines += [f"f {i + 1} {i + 2} {i + 3}" for i in range(0, count - 2, 3)] + [f"f {count - 2} {count - 1} {count}"]
        (tmp_path / "m.obj").write_text("\n".join(lines) + "\n")
        status, _, err = run(tmp_path, "m.obj", "m.glb")
        assert status == 0, err
        validate(tmp_path / "m.glb")
        doc, _ = read_gltf(tmp_path / "m.glb")
        assert doc["accessors"][0]["count"] == count
        assert [a["componentType"] for a in doc["accessors"][1:]] == [kind]


LEFT_OUT = """\
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v nan 0 0
v 1e39 0 0
vt 0 0
vn 0 0 1
vn 0 0 0
f 1 2 3 4
f 1 2 5
f 1 6 3
f 1 2
f 1 2 9
l 1 2 3
p 4
f 1/1/1 2/1/1 3/1/2
f 1/1/1 2/1/1 3//1
f 1/1/1 2/3/1 3/1/1
f 1/1/1 2/1/3 3/1/1
f 1/0 2 3
"""


def test_faces_left_out_and_attributes_dropped_are_told(tmp_path):
    (tmp_path / "bad.obj").write_text(LEFT_OUT)
    status, text, err = run(tmp_path, "bad.obj", "bad.glb")
    assert (status, err) == (0, "")
    assert text == (
        "Read bad.obj: 6 vertices, 10 faces.\n"
        "Line 11: face uses vertex 5, which is not a finite number; left out.\n"
        "Line 12: face uses vertex 6, which is not a finite number; left out.\n"
        "Line 14: face names vertex 9, but the file has 6; left out.\n"
        "Line 19: face names texture coordinate 3, but the file has 1; left out.\n"
        "Line 20: face names normal 3, but the file has 2; left out.\n"
        "Line 21: face entry '1/0' names no texture coordinate; left out.\n"
        "Cut 1 face of four or more corners into 2 triangles.\n"
        "Left out 1 face of fewer than three corners (the first on line 13).\n"
        "Left out 2 line and point statements: a glTF mesh here holds triangles only (the first on line 15).\n"
        "1 triangle written without texture coordinates, not every corner having one that can be used "
        "(the first on line 18).\n"
        "1 triangle written without normals, not every corner having one that can be used (the first on line 17).\n"
        "The glTF holds 4 triangles in 3 primitives of 1 node, with 10 vertices.\n"
        "Wrote bad.glb in T s.\n")
    validate(tmp_path / "bad.glb")
    status, _, err = run(tmp_path, "--strict", "bad.obj", "bad.glb")
    assert status == 1 and err == "bad.obj does not pass --strict: 7 faces left out.\n"


def test_names_that_are_not_utf8_still_make_valid_json(tmp_path):
    model = b'g caf\xe9 "quoted" \\ tab\there\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n'
    (tmp_path / "n.obj").write_bytes(model)
    status, _, err = run(tmp_path, "n.obj", "n.glb")
    assert status == 0, err
    validate(tmp_path / "n.glb")
    doc, _ = read_gltf(tmp_path / "n.glb")
    assert doc["nodes"][0]["name"] == 'caf\ufffd "quoted" \\ tab\there'


def test_names_are_shown_without_their_control_characters(tmp_path):
    (tmp_path / "c.obj").write_text("mtllib \x1b[31mred.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl \x1b]0;x\x07\nf 1 2 3\n")
    status, text, err = run(tmp_path, "c.obj", "c.glb")
    assert (status, err) == (0, "")
    assert "\x1b" not in text and "\x07" not in text
    assert "Material library ?[31mred.mtl: No such file or directory;" in text
    assert "No material library read defines material ?]0;x?; it is written as the default.\n" in text


def test_a_model_of_no_triangle_gives_an_empty_scene(tmp_path):
    (tmp_path / "e.obj").write_text("v 0 0 0\nl 1 1\n")
    status, text, err = run(tmp_path, "e.obj", "e.glb")
    assert status == 0, err
    assert "The glTF holds 0 triangles in 0 primitives of 0 nodes, with 0 vertices.\n" in text
    validate(tmp_path / "e.glb")
    doc, buffer = read_gltf(tmp_path / "e.glb")
    assert doc["scenes"] == [{}] and buffer == b"" and "buffers" not in doc


def test_a_gltf_and_its_buffer_are_placed_together_or_not_at_all(tmp_path):
    (tmp_path / "t.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    (tmp_path / "out.gltf").write_text("earlier")
    # A folder where the buffer would go: the JSON is not placed either.
    (tmp_path / "out.bin").mkdir()
    status, text, err = run(tmp_path, "t.obj", "out.gltf")
    assert status == 1 and err.startswith("Cannot open output file out.bin: ")
    assert (tmp_path / "out.gltf").read_text() == "earlier"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.bin", "out.gltf", "t.obj"]
    # The buffer's name is never the model's.
    (tmp_path / "t.bin").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    status, _, err = run(tmp_path, "t.bin", "t.gltf")
    assert status == 1 and err == "Will not write t.bin: it is the model file\n"
