"""The Python module against the command: the same triangles, the same files."""
import contextlib
import io
import math
import os
import subprocess

import numpy as np
import pytest

import zobrix


def test_version():
    assert zobrix.__version__ == os.environ.get("ZOBRIX_VERSION", zobrix.__version__)
    assert zobrix.__version__.count(".") == 2


def test_square_gives_two_triangles():
    cut = zobrix.cut_polygon([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]])
    assert cut.shape == (2, 3)
    assert cut.dtype.kind == "i"
    assert cut.tolist() == [[0, 1, 2], [0, 2, 3]]


@pytest.mark.parametrize(
    "points",
    [
        [[0, 0], [1, 0], [1, 1]],
        np.zeros((4, 4)),
        np.zeros(12),
        [[0, 0, 0], [1, 0, 0], [1, 1, float("nan")]],
        [[0, 0, 0], [1, 0, 0], [1, 1, float("inf")]],
        [[0, 0, 0], [1, 0, 0], [1, 1, 1e39]],  # finite as a double, not as a float
        [["a", "b", "c"]] * 3,
        [[0, 0, 0], [1, 0, 0], [1, 1, 1j]],
    ],
)
@pytest.mark.filterwarnings("ignore:overflow encountered")
def test_bad_points_are_refused(points):
    with pytest.raises(ValueError):
        zobrix.cut_polygon(points)


def test_no_triangles_from_fewer_than_three_corners():
    assert zobrix.cut_polygon(np.zeros((2, 3))).shape == (0, 3)


def test_inside_polygon():
    square = [[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0]]
    assert zobrix.inside_polygon(square, [1, 1, 0])
    assert not zobrix.inside_polygon(square, [3, 1, 0])
    with pytest.raises(ValueError):
        zobrix.inside_polygon(square, [1, 1])
    with pytest.raises(ValueError):
        zobrix.inside_polygon(square, [1, float("nan"), 0])


def test_the_command_cuts_the_same(tmp_path):
    rng = np.random.default_rng(7)
    polygons = []
    for k in range(60):
        n = 3 + k % 15
        angles = np.sort(rng.uniform(0, 2 * math.pi, n))
        radii = rng.uniform(0.3, 1.0, n) if k % 2 else np.ones(n)
        tilt = rng.uniform(-1, 1)
        # Multiples of 1/64: the polygon file's "%f" text holds them exactly,
        # so the command cuts the very values given here.
        p = np.stack([radii * np.cos(angles), radii * np.sin(angles), tilt * radii * np.cos(angles)], axis=1)
        polygons.append((np.round(p * 64) / 64).astype(np.float32))
    # The command on a model of these polygons, in the dialect.
    model = ["g shapes"]
    vertex = 0
    for p in polygons:
        for v in p:
            model.append("v %r %r %r" % tuple(float(c) for c in v))
        model.append("f " + " ".join("%d/" % (vertex + i + 1) for i in range(len(p))))
        vertex += len(p)
    (tmp_path / "shapes.obj").write_text("\n".join(model) + "\n")
    assert zobrix.convert(str(tmp_path / "shapes.obj")) == 0
    raw = (tmp_path / "shapes.raw").read_text().splitlines()
    assert raw[0] == "shapes"
    expected = []
    for p in polygons:
        for a, b, c in zobrix.cut_polygon(p):
            expected.append("".join("%f %f %f " % tuple(float(x) for x in p[i]) for i in (a, b, c)))
    assert raw[1:] == expected


def test_convert_names_the_triangle_file_and_tells_failure(tmp_path):
    (tmp_path / "tri.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\ng t\nf 1/ 2/ 3/\n")
    assert zobrix.convert(str(tmp_path / "tri"), str(tmp_path / "out.raw")) == 0
    assert (tmp_path / "out.raw").read_text().startswith("t\n")
    assert zobrix.convert(str(tmp_path / "missing")) == 1


def grid(side):
    """A grid of quads, every other one with a corner pulled in (concave)."""
    xs, ys = np.meshgrid(np.arange(side), np.arange(side))
    vertices = np.stack([xs.ravel(), ys.ravel(), np.zeros(side * side)], axis=1).astype(np.float32)
    faces = []
    for j in range(side - 1):
        for i in range(side - 1):
            a = j * side + i
            faces.append([a, a + 1, a + side + 1, a + side])
    return vertices, faces


def test_cut_faces_cuts_each_face_as_cut_polygon():
    vertices, faces = grid(6)
    faces.append([0, 1, 2, 3, 4, 5, 11, 10, 9, 8, 7, 6])  # a long thin ring
    sizes = np.array([len(f) for f in faces], dtype=np.int32)
    corners = np.array([c for f in faces for c in f], dtype=np.int64)
    for rule in ("exact", "valid", "robust", "delaunay"):
        cut = zobrix.cut_faces(vertices, sizes, corners, rule=rule)
        assert cut.dtype == np.int32 and cut.shape == (sum(len(f) - 2 for f in faces), 3)
        expected = []
        start = 0
        for f in faces:
            expected += (zobrix.cut_polygon(vertices[f], rule=rule) + start).tolist()
            start += len(f)
        assert cut.tolist() == expected, rule
    # valid is the default, and differs from exact on the thin ring only.
    assert zobrix.cut_faces(vertices, sizes, corners).tolist() == zobrix.cut_faces(
        vertices, sizes, corners, rule="valid").tolist()
    exact = zobrix.cut_faces(vertices, sizes, corners, rule="exact").tolist()
    valid = zobrix.cut_faces(vertices, sizes, corners, rule="valid").tolist()
    quads = 2 * (len(faces) - 1)
    assert valid[:quads] == exact[:quads] and valid[quads:] != exact[quads:]


def test_cut_faces_fan_rule():
    line = np.array([[0, 0, 0], [1, 0, 0], [2, 0, 0], [3, 0, 0]], dtype=np.float32)
    assert zobrix.cut_faces(line, [4], [0, 1, 2, 3]).tolist() == [[0, 1, 2], [0, 2, 3]]
    assert zobrix.cut_faces(line, [4], [0, 1, 2, 3], fan=False).shape == (0, 3)


@pytest.mark.parametrize(
    "vertices, sizes, corners",
    [
        (np.zeros((3, 4)), [3], [0, 1, 2]),  # not (n, 3)
        (np.zeros((3, 3)), [3], [0, 1, 3]),  # a corner past the vertices
        (np.zeros((3, 3)), [3], [0, -1, 2]),
        (np.zeros((3, 3)), [4], [0, 1, 2]),  # sizes that do not add up
        (np.zeros((3, 3)), [-3], [0, 1, 2]),
        (np.zeros((3, 3)), [3.0], [0, 1, 2]),  # not whole numbers
        (np.zeros((3, 3)), [3], [0.0, 1.0, 2.0]),
        (np.zeros((3, 3)), [3], [[0, 1, 2]]),  # not flat
        (np.zeros((3, 3)), [3], [0, 1, 2**40]),  # out of an int's range
        (np.zeros((3, 3)), [3], np.array([0, 1, 2**64 - 1], dtype=np.uint64)),
        (np.zeros((3, 3)), [True], [0, 1, 2]),
        (np.full((3, 3), np.nan), [3], [0, 1, 2]),
    ],
)
def test_cut_faces_refuses_bad_meshes(vertices, sizes, corners):
    with pytest.raises(ValueError):
        zobrix.cut_faces(vertices, sizes, corners)


def test_triangulate_obj_writes_what_the_library_cuts(tmp_path, capsys):
    vertices, faces = grid(5)
    text = "# grid\nvt 0 0\n" + "".join("v %d %d 0\n" % (x, y) for x, y, _ in vertices)
    text += "".join("f " + " ".join("%d/1" % (c + 1) for c in f) + "\n" for f in faces)
    (tmp_path / "grid.obj").write_text(text)
    assert zobrix.triangulate_obj(str(tmp_path / "grid.obj")) == 0
    written = (tmp_path / "grid_tri.obj").read_text()
    corners = [c for f in faces for c in f]
    cut = zobrix.cut_faces(vertices, [4] * len(faces), corners)
    expected = text[: text.index("f ")] + "".join(
        "f " + " ".join("%d/1" % (corners[k] + 1) for k in t) + "\n" for t in cut
    )
    assert written == expected
    # Its console text came through sys.stdout.
    told = capsys.readouterr().out
    assert told.startswith("Read %s: 25 vertices, 16 faces.\n" % (tmp_path / "grid.obj"))
    assert "Cut 16 faces of four or more corners into 32 triangles.\n" in told
    assert zobrix.triangulate_obj(str(tmp_path / "missing.obj"), console=False) == 1
    assert capsys.readouterr().out == ""


def test_convert_console_goes_through_sys_stdout(tmp_path):
    (tmp_path / "tri.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\ng t\nf 1/ 2/ 3/\n")
    buffer = io.StringIO()
    with contextlib.redirect_stdout(buffer):
        assert zobrix.convert(str(tmp_path / "tri")) == 0
    assert "Converting polygons to triangles...\n" in buffer.getvalue()
    mine = io.StringIO()
    assert zobrix.convert(str(tmp_path / "tri"), console=mine) == 0
    assert mine.getvalue() == buffer.getvalue()
    quiet = io.StringIO()
    with contextlib.redirect_stdout(quiet):
        assert zobrix.convert(str(tmp_path / "missing"), console=False) == 1
    assert quiet.getvalue() == ""
    with pytest.raises(ValueError):
        zobrix.convert(str(tmp_path / "tri"), console=3)
