"""The Python module against the command: the same triangles, the same files."""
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


def test_bad_shapes_are_refused():
    with pytest.raises(ValueError):
        zobrix.cut_polygon([[0, 0], [1, 0], [1, 1]])
    assert zobrix.cut_polygon(np.zeros((2, 3))).shape == (0, 3)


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
