"""The Python module against the command: the same triangles, the same files."""
import contextlib
import io
import math
import os
import re
import subprocess
from fractions import Fraction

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


RULES = ("exact", "valid", "robust", "delaunay")

# A corner on a side (1 lies on 0 -> 2): the exact rule's last triangle
# folds over, turning against the outline.
PENTAGON = [[0, 0, 0], [2, 1, 0], [4, 2, 0], [2, 4, 0], [2, 3, 0]]
PENTAGON_FOLDED = [[1, 2, 3], [0, 1, 3], [0, 3, 4]]


def exact_areas(corners, cut):
    """Each triangle's signed area in the plane z = 0, exactly, from the float32 corners."""
    p = [(Fraction(float(x)), Fraction(float(y))) for x, y, _ in np.asarray(corners, dtype=np.float32)]
    return [((p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[c][0] - p[a][0]) * (p[b][1] - p[a][1])) / 2
            for a, b, c in cut.tolist()]


def ring_area(ring):
    """The ring's area, exactly, from its float32 corners (positive counter-clockwise)."""
    p = [(Fraction(float(x)), Fraction(float(y))) for x, y, _ in np.asarray(ring, dtype=np.float32)]
    return sum(p[i - 1][0] * p[i][1] - p[i][0] * p[i - 1][1] for i in range(len(p))) / 2


def assert_covers(corners, cut, area):
    """Triangles of the outline's turn, none flat, adding up to the polygon's area exactly."""
    areas = exact_areas(corners, cut)
    assert all(a > 0 for a in areas), (cut.tolist(), areas)
    assert sum(areas) == area


def locally_delaunay(corners, cut):
    """Whether no triangle's circle holds strictly the corner across any of its inner edges."""
    p = [(Fraction(float(x)), Fraction(float(y))) for x, y, _ in np.asarray(corners, dtype=np.float32)]
    across = {}
    for a, b, c in cut.tolist():
        across.update({(a, b): c, (b, c): a, (c, a): b})
    for (a, b), c in across.items():
        d = across.get((b, a))
        if d is None:
            continue
        rows = [(p[k][0] - p[d][0], p[k][1] - p[d][1]) for k in (a, b, c)]
        rows = [(x, y, x * x + y * y) for x, y in rows]
        det = (rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1])
               - rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0])
               + rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]))
        if det > 0:
            return False
    return True


@pytest.mark.parametrize("rule", RULES)
def test_each_rule_on_a_pentagon_with_a_corner_on_a_side(rule):
    cut = zobrix.cut_polygon(PENTAGON, rule=rule)
    assert cut.shape == (3, 3) and cut.dtype == np.int32
    if rule == "exact":
        assert cut.tolist() == PENTAGON_FOLDED == zobrix.cut_polygon(PENTAGON).tolist()
        assert min(exact_areas(PENTAGON, cut)) < 0
    else:
        assert_covers(PENTAGON, cut, 5)


def test_delaunay_flips_what_robust_cuts():
    # An ellipse's corners, where ear clipping leaves thin triangles.
    n = 8
    ellipse = [[4 * math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n), 0] for i in range(n)]
    area = ring_area(ellipse)
    robust = zobrix.cut_polygon(ellipse, rule="robust")
    delaunay = zobrix.cut_polygon(ellipse, rule="delaunay")
    for cut in (robust, delaunay):
        assert cut.shape == (n - 2, 3)
        assert_covers(ellipse, cut, area)
    assert locally_delaunay(ellipse, delaunay)
    # The ear cut leaves some not so: which shows the two rules apart.
    assert not locally_delaunay(ellipse, robust)


@pytest.mark.parametrize(
    "call",
    [
        lambda rule, _: zobrix.cut_polygon(PENTAGON, rule=rule),
        lambda rule, _: zobrix.cut_polygon(PENTAGON, holes=[], rule=rule),
        lambda rule, _: zobrix.cut_faces(PENTAGON, [5], [0, 1, 2, 3, 4], rule=rule),
        lambda rule, folder: zobrix.triangulate_obj(str(folder / "m.obj"), rule=rule, console=False),
    ],
    ids=["cut_polygon", "cut_polygon with holes", "cut_faces", "triangulate_obj"],
)
@pytest.mark.parametrize("name", ["Robust", "exact ", ""])
def test_an_unknown_rule_is_refused_naming_the_four(call, name, tmp_path):
    (tmp_path / "m.obj").write_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n")
    with pytest.raises(ValueError) as refused:
        call(name, tmp_path)
    for rule in RULES:
        assert "'%s'" % rule in str(refused.value)
    assert sorted(os.listdir(tmp_path)) == ["m.obj"]


SQUARE = [[0, 0, 0], [3, 0, 0], [3, 3, 0], [0, 3, 0]]
OUTLINE = [[0, 0, 0], [5, 0, 0], [5, 3, 0], [0, 3, 0]]
HOLE_A = np.array([[1, 1, 0], [1, 2, 0], [2, 2, 0], [2, 1, 0]], dtype=np.float32)  # clockwise
HOLE_B = np.array([[3, 1, 0], [4, 1, 0], [4, 2, 0], [3, 2, 0]])  # counter-clockwise, float64


@pytest.mark.parametrize("rule", ["valid", "robust", "delaunay"])
@pytest.mark.parametrize(
    "outline, holes",
    [
        (SQUARE, [HOLE_A]),
        (OUTLINE, [HOLE_B]),
        (OUTLINE, [HOLE_A, HOLE_B]),
        (OUTLINE, (HOLE_B, HOLE_A.tolist())),
    ],
    ids=["square in a square", "one turning with the outline", "two", "a tuple of two"],
)
def test_holes_are_cut_around(rule, outline, holes):
    corners = np.concatenate([np.asarray(outline)] + [np.asarray(h) for h in holes])
    n, h = len(corners), len(holes)
    cut = zobrix.cut_polygon(outline, holes=holes, rule=rule)
    assert cut.shape == (n + 2 * h - 2, 3)  # 8 for the square in a square
    # Every corner used: the outline's numbered first, then each hole's in turn.
    assert sorted(set(cut.ravel().tolist())) == list(range(n))
    assert_covers(corners, cut, ring_area(outline) - sum(abs(ring_area(r)) for r in holes))


def test_exact_ignores_holes():
    without = zobrix.cut_polygon(PENTAGON).tolist()
    assert without == PENTAGON_FOLDED
    for holes in ([], [HOLE_A], [HOLE_A, HOLE_B]):
        assert zobrix.cut_polygon(PENTAGON, holes=holes, rule="exact").tolist() == without
    assert zobrix.cut_polygon(OUTLINE, holes=[HOLE_A], rule="exact").tolist() == [[0, 1, 2], [0, 2, 3]]


@pytest.mark.parametrize(
    "holes",
    [
        [np.zeros((4, 2))],
        [np.zeros(12)],
        [np.zeros((2, 2, 3))],
        [HOLE_A, [[0, 0], [1, 0], [1, 1]]],  # the second one wrong
        np.zeros((4, 3)),  # one hole, not a list of them: rows of three
        [[[1, 1, 0], [2, 1, 0], [2, 2, float("nan")]]],
        [[["a", "b", "c"]] * 3],
        [None],
        "holes",
        5,
    ],
)
def test_a_hole_that_is_not_an_array_of_corners_is_refused(holes):
    for rule in RULES:
        with pytest.raises(ValueError):
            zobrix.cut_polygon(OUTLINE, holes=holes, rule=rule)


def without_seconds(told):
    return re.sub(rb" in [0-9]+\.[0-9][0-9] s\.\n", b" in (seconds) s.\n", told)


def triangulate_command():
    """zobrix-triangulate of the build that made the module this suite tests."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(zobrix.__file__)))
    command = os.path.join(build, "zobrix-triangulate")
    if not os.path.isfile(command):
        pytest.skip("no zobrix-triangulate beside the module's folder")
    return command


def test_triangulate_obj_writes_what_the_command_writes_by_each_rule(tmp_path, monkeypatch):
    command = triangulate_command()
    n = 8
    ellipse = [(4 * math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n)) for i in range(n)]
    text = "# rules\nvt 0 0\n" + "".join("v %d %d 0\n" % tuple(c[:2]) for c in PENTAGON)
    text += "".join("v %.9g %.9g 0\n" % c for c in ellipse)
    text += "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    text += "g pentagon\nf 1/1 2/1 3/1 4/1 5/1\ng ellipse\nf " + " ".join(str(6 + i) for i in range(n))
    text += "\ng quad\nf -4 -3 -2 -1\n"
    written = {}
    for rule in (None,) + RULES:
        for who in ("command", "module"):
            folder = tmp_path / ("%s-%s" % (who, rule))
            folder.mkdir()
            (folder / "m.obj").write_text(text)
        run = subprocess.run([command] + (["--rule", rule] if rule else []) + ["m.obj"],
                             cwd=tmp_path / ("command-%s" % rule), capture_output=True, timeout=60)
        assert run.returncode == 0 and run.stderr == b"", run.stderr
        monkeypatch.chdir(tmp_path / ("module-%s" % rule))
        told = io.StringIO()
        status = zobrix.triangulate_obj("m.obj", console=told, **({"rule": rule} if rule else {}))
        assert status == 0
        # The same text but for the seconds the run took.
        assert without_seconds(told.getvalue().encode()) == without_seconds(run.stdout)
        for who in ("command", "module"):
            assert sorted(os.listdir(tmp_path / ("%s-%s" % (who, rule)))) == ["m.obj", "m_tri.obj"]
        mine = (tmp_path / ("module-%s" % rule) / "m_tri.obj").read_bytes()
        assert mine == (tmp_path / ("command-%s" % rule) / "m_tri.obj").read_bytes(), rule
        written[rule] = mine
    # The rule reaches the file: the exact rule's folded pentagon, the flips.
    assert written[None] == written["valid"] != written["exact"]
    assert written["robust"] != written["delaunay"]


def test_triangulate_obj_writes_the_commands_gltf(tmp_path):
    command = triangulate_command()
    model = tmp_path / "m.obj"
    model.write_text("g plate\nv 0 0 0\nv 2 0 0\nv 2 2 0\nv 1 1 0\nv 0 2 0\nf 1 2 3 4 5\n")
    for out in ("a.glb", "b.GLTF"):
        assert zobrix.triangulate_obj(str(model), str(tmp_path / ("module-" + out)), console=False) == 0
        run = subprocess.run([command, "m.obj", "command-" + out], cwd=tmp_path, capture_output=True, timeout=60)
        assert run.returncode == 0, run.stderr
        mine = (tmp_path / ("module-" + out)).read_bytes()
        assert mine[:4] == b"glTF" if out.endswith(".glb") else mine.startswith(b'{"asset"')
    assert (tmp_path / "module-a.glb").read_bytes() == (tmp_path / "command-a.glb").read_bytes()
    # The JSON names its own buffer, which differs by name only.
    assert (tmp_path / "module-b.bin").read_bytes() == (tmp_path / "command-b.bin").read_bytes()
